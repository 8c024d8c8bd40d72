#!/usr/bin/env bash
# The whole run of VeltControl.exe, the native window, under Wine on a virtual X server,
# on the sandbox of the full-flow tests (tests/sandbox.sh): the Linux velt-update-server
# serves a release signed by the Linux velt-publish, holding copies of the Windows
# sample program; the window updates the sandbox drive C: through Wine's Winsock,
# starts the suite's programs by the launch rules and saves a picture of itself.
#   window_flow_test.sh CASE --linux-build DIR --windows-bin DIR --address 127.0.0.N
#                       --wine-run RUNNER...
# RUNNER (cmake/wine-gui-run.sh with its environment) runs a Windows program in the
# windowed Wine session. Exit status 0 passed, 1 failed, 77 skipped (no Linux build).
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../tests/sandbox.sh"
source "$here/../tests/flow_case.sh"

case_arg=${1:?case name}
shift
linux_build= windows_bin= address= runner=()
while [ $# -gt 0 ]; do
    case $1 in
        --linux-build) linux_build=$2; shift 2 ;;
        --windows-bin) windows_bin=$2; shift 2 ;;
        --address) address=$2; shift 2 ;;
        --wine-run) shift; runner=("$@"); break ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
[ -n "$linux_build" ] || skip "no Linux build folder given: configure with -DVELT_LINUX_BUILD_DIR=<a Linux build>"
for program in velt-update-server velt-publish velt-workstation-address; do
    [ -x "$linux_build/bin/$program" ] || skip "$linux_build/bin/$program is not built"
done
windows_bin=$(cd "$windows_bin" && pwd)
flow_case_args "$case_arg" --bin-dir "$linux_build/bin" --address "$address"
flow_case_begin window
source "$here/../tests/windows/wine_flow.sh"

# VeltControl.exe once, unattended, on the sandbox drive, with a picture of the window
# saved as it closes; FLOW_STATUS, FLOW_LOG, PICTURE.
run_window() {
    FLOW_RUNS=$((FLOW_RUNS + 1))
    FLOW_LOG=$FLOW_WORK/launcher-$FLOW_RUNS.log
    PICTURE=$FLOW_WORK/window-$FLOW_RUNS.png
    FLOW_STATUS=0
    VELT_ROOT=$(windows_path "$FLOW_ROOT") VELT_UNATTENDED=1 VELT_SNAPSHOT=$(windows_path "$PICTURE") \
        timeout -k 5 120 "${runner[@]}" "$windows_bin/VeltControl.exe" \
        >"$FLOW_LOG" 2>&1 </dev/null || FLOW_STATUS=$?
}

# The started programs are Windows processes, out of the sandbox clean-up's sight.
stop_suite() {
    local name
    for name in "${FLOW_LAUNCH_ORDER[@]}"; do
        "${runner[@]}" taskkill /F /IM "$name" >/dev/null 2>&1 || true
    done
}
flow_case_teardown() { stop_suite; }

# Width and height of a PNG, from its header.
png_size() {
    local hex
    hex=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
    [ ${#hex} -eq 16 ] || return 1
    echo "$((16#${hex:0:8}))x$((16#${hex:8:8}))"
}

# Old copies of two programs, a signed release of the four: the window replaces two,
# adds two with the server's date-times, starts the six of office 5512 and saves its
# picture; run again, it finds nothing newer and starts them again.
case_update_and_launch() {
    wine_flow_release_of_four

    run_window
    expect "exit status 0" equal "$FLOW_STATUS" 0
    every_program_installed_from_release
    expect "no archive or temporary file left" no_stray_files
    expect "four files downloaded" equal "$(grep -c '^update: downloaded ' "$FLOW_LOG")" 4
    expect "six programs started" flow_wait_runs "$FLOW_INSTALL" 6 30
    expect "the six of the launch rules started" \
        equal "$(flow_started_programs | awk '{ print $1 }' | upper_sorted)" \
        "$(printf '%s\n' "${FLOW_LAUNCH_ORDER[@]}" | upper_sorted)"
    expect "a PNG of the window through WIC" grep -q 'snapshot saved to .* (PNG through WIC)' "$FLOW_LOG"
    expect "the picture is the window's client area" equal "$(png_size "$PICTURE")" 665x375
    stop_suite

    run_window
    expect "second run: exit status 0" equal "$FLOW_STATUS" 0
    expect "second run: nothing downloaded" grep -q '^update: download: nothing to fetch' "$FLOW_LOG"
    expect "second run: six more programs started" flow_wait_runs "$FLOW_INSTALL" 12 30
}

# One launcher per drive C:: while a first one waits on a message box (attended, the
# server is not there), a second one says so and ends at once with status 4.
case_single_instance() {
    flow_layout_drive --office 5512
    local first_log=$FLOW_WORK/launcher-first.log first
    VELT_ROOT=$(windows_path "$FLOW_ROOT") timeout -k 5 90 "${runner[@]}" "$windows_bin/VeltControl.exe" \
        >"$first_log" 2>&1 </dev/null &
    first=$!
    local i
    for i in $(seq 1 200); do
        grep -q 'message: ' "$first_log" 2>/dev/null && break
        sleep 0.1
    done
    expect "the first launcher waits on its message box" grep -q 'message: ' "$first_log"
    run_window
    expect "the second launcher ends with status 4" equal "$FLOW_STATUS" 4
    expect "it says another one runs" grep -q 'another launcher is running on this drive' "$FLOW_LOG"
    expect "it saved no picture" test ! -e "$PICTURE"
    "${runner[@]}" taskkill /F /IM VeltControl.exe >/dev/null 2>&1 || true
    wait "$first" 2>/dev/null || true
}

flow_case_run
