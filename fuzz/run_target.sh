#!/usr/bin/env bash
# Runs one fuzz target for ctest.
#   run_target.sh replay  PROGRAM FUZZ_DIR NAME           every seed and kept crash input once
#   run_target.sh explore PROGRAM FUZZ_DIR NAME SECONDS   fuzzing from the seeds for a while
# Seeds are FUZZ_DIR/corpus/NAME, kept crash inputs FUZZ_DIR/regressions/NAME. New
# inputs found while exploring go to a temporary folder, never into the source tree.
set -uo pipefail
mode=$1 program=$2 fuzz_dir=$3 name=$4 seconds=${5:-5}

inputs=()
for dir in "$fuzz_dir/corpus/$name" "$fuzz_dir/regressions/$name"; do
    [ -d "$dir" ] && inputs+=("$dir")
done

case $mode in
    replay)
        [ ${#inputs[@]} -gt 0 ] || { echo "no seeds for $name"; exit 1; }
        exec "$program" -runs=0 -timeout=20 "${inputs[@]}"
        ;;
    explore)
        work=$(mktemp -d "${TMPDIR:-/tmp}/velt-fuzz-$name.XXXXXX")
        trap 'rm -rf "$work"' EXIT
        mkdir -p "$work/new" "$work/crash"
        status=0
        "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
            -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$work/crash/" \
            "$work/new" "${inputs[@]}" || status=$?
        if [ "$status" -ne 0 ]; then
            for crash in "$work"/crash/*; do
                [ -f "$crash" ] || continue
                echo "--- input that failed ($(basename "$crash")), base64:"
                base64 "$crash"
                echo "--- replayed:"
                "$program" -runs=1 "$crash" 2>&1 | tail -40
            done
        fi
        exit "$status"
        ;;
    *)
        echo "usage: run_target.sh replay|explore PROGRAM FUZZ_DIR NAME [SECONDS]" >&2
        exit 2
        ;;
esac
