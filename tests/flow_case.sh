# Sourced (after sandbox.sh) by the scripts that run one full-flow case each:
#   SCRIPT CASE --bin-dir DIR --address 127.0.0.N [--repeat R]
# It reads those arguments, lays out the case's work folder, cleans up at exit (printing
# the logs and keeping the folder when the case failed, or always with FLOW_KEEP=1), and
# offers the checks the cases share. Exit status 0 passed, 1 failed, 77 skipped.

# Reads the arguments into case_name, bin_dir, address and repeat (default 2).
flow_case_args() {
    case_name=${1:?case name}
    shift
    bin_dir= address= repeat=2
    while [ $# -gt 0 ]; do
        case $1 in
            --bin-dir) bin_dir=$2; shift 2 ;;
            --address) address=$2; shift 2 ;;
            --repeat) repeat=$2; shift 2 ;;
            *) echo "unknown argument $1" >&2; exit 2 ;;
        esac
    done
    [ -n "$bin_dir" ] && [ -n "$address" ] || { echo "need --bin-dir and --address" >&2; exit 2; }
}

# Logs shown besides the launcher's and the server's when a case fails, as patterns
# within the work folder, and how many of their last lines (empty: all of them).
FLOW_CASE_LOGS=()
FLOW_CASE_LOG_LINES=

# flow_case_begin KIND: the work folder velt-KIND-CASE.XXXXXX and the sandbox in it.
# A script may define flow_case_teardown, run at exit once the sandbox's processes are
# gone (so that what it undoes, a mount say, no longer hides them from the clean-up).
flow_case_begin() {
    local work
    work=$(mktemp -d "${TMPDIR:-/tmp}/velt-$1-$case_name.XXXXXX")
    flow_init "$bin_dir" "$work" "$address"
    failures=0
    trap flow_case_finish EXIT
}

flow_case_finish() {
    local status=$?
    flow_cleanup
    declare -F flow_case_teardown >/dev/null && flow_case_teardown
    if { [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; } || [ -n "${FLOW_KEEP:-}" ]; then
        local log pattern logs=("$FLOW_WORK"/launcher-*.log "$FLOW_SERVER_LOG")
        for pattern in "${FLOW_CASE_LOGS[@]}"; do logs+=("$FLOW_WORK"/$pattern); done
        for log in "${logs[@]}"; do
            [ -f "$log" ] || continue
            echo "--- $(basename "$log")"
            if [ -n "$FLOW_CASE_LOG_LINES" ]; then tail -n "$FLOW_CASE_LOG_LINES" "$log"; else cat "$log"; fi
        done
        echo "--- files kept in $FLOW_WORK"
    else
        rm -rf "$FLOW_WORK"
    fi
}

# flow_case_run [AFTER]: runs case_CASE, then the function AFTER if given, and exits.
flow_case_run() {
    declare -F "case_$case_name" >/dev/null || { echo "no such case: $case_name" >&2; exit 2; }
    "case_$case_name"
    [ $# -eq 0 ] || "$1"
    [ "$failures" -eq 0 ] || { echo "$failures check(s) failed in $case_name" >&2; exit 1; }
    echo "passed: $case_name"
    exit 0
}

expect() {
    local what=$1
    shift
    if ! "$@"; then
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

skip() {
    echo "SKIPPED: $*"
    exit 77
}

equal() { [ "$1" = "$2" ] || { echo "  expected: $2" >&2; echo "  actual:   $1" >&2; return 1; }; }

no_stray_files() { equal "$(flow_stray_files | paste -sd' ' -)" ""; }
