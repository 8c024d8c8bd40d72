#!/usr/bin/env bash
# The end-to-end test of the Windows build under Wine, on the sandbox of the full-flow
# tests (tests/sandbox.sh): the Linux velt-update-server serves a release signed by the
# Linux velt-publish whose programs are copies of the Windows velt-sample-program.exe;
# velt-console-launcher.exe runs the launcher's run against the sandbox drive C: under
# Wine, through Wine's Winsock.
#   windows_flow_test.sh CASE --linux-build DIR --windows-bin DIR --wine-run SCRIPT
#                        --address 127.0.0.N
# WINEPREFIX (and VELT_WINE_LOADER) name the Wine prefix, as for the other Windows
# tests. Exit status 0 passed, 1 failed, 77 skipped (no Linux build given).
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../sandbox.sh"
source "$here/../flow_case.sh"

case_arg=${1:?case name}
shift
linux_build= windows_bin= wine_run= flow_args=()
while [ $# -gt 0 ]; do
    case $1 in
        --linux-build) linux_build=$2; shift 2 ;;
        --windows-bin) windows_bin=$2; shift 2 ;;
        --wine-run) wine_run=$2; shift 2 ;;
        *) flow_args+=("$1"); shift ;;
    esac
done
if [ -z "$linux_build" ]; then
    skip "no Linux build folder given: configure with -DVELT_LINUX_BUILD_DIR=<a Linux build of this source>"
fi
for program in velt-update-server velt-publish; do
    [ -x "$linux_build/bin/$program" ] || skip "$linux_build/bin/$program is not built"
done
[ -n "$windows_bin" ] && [ -n "$wine_run" ] || { echo "need --windows-bin and --wine-run" >&2; exit 2; }
windows_bin=$(cd "$windows_bin" && pwd)
flow_case_args "$case_arg" --bin-dir "$linux_build/bin" "${flow_args[@]}"
flow_case_begin windows
FLOW_CASE_LOGS=("publish*.log" "processes*.txt" "wine.err")
source "$here/wine_flow.sh"

# Runs a Windows program of the build under Wine and prints its output without
# Windows' CR. The program's streams are files, never a pipe: a Wine service that a
# program starts stays and would hold a pipe open, and whoever reads it (ctest
# included) would wait for its end.
wine_program() {
    local program=$1 status=0
    shift
    "$wine_run" "$windows_bin/$program" "$@" >"$FLOW_WORK/wine.out" 2>>"$FLOW_WORK/wine.err" </dev/null \
        || status=$?
    tr -d '\r' <"$FLOW_WORK/wine.out"
    return "$status"
}

# The workstation's address as the launcher finds it under Wine.
flow_workstation_address() { wine_program velt-workstation-address.exe; }

# The console launcher once, unattended, on the sandbox drive; FLOW_STATUS, FLOW_LOG.
run_console_launcher() {
    FLOW_RUNS=$((FLOW_RUNS + 1))
    FLOW_LOG=$FLOW_WORK/launcher-$FLOW_RUNS.log
    FLOW_STATUS=0
    VELT_ROOT=$(windows_path "$FLOW_ROOT") VELT_UNATTENDED=1 \
        timeout -k 5 120 "$wine_run" "$windows_bin/velt-console-launcher.exe" \
        >"$FLOW_LOG" 2>&1 </dev/null || FLOW_STATUS=$?
}

# One "PID IMAGE" line per process of the Windows process snapshot, kept as
# processes-N.txt (N counts the snapshots; it runs in a subshell, so the files count).
snapshot() {
    local taken
    taken=$(find "$FLOW_WORK" -maxdepth 1 -name 'processes-*.txt' | wc -l)
    wine_program velt-suite-processes.exe list | tee "$FLOW_WORK/processes-$((taken + 1)).txt"
}

# --- fixture -------------------------------------------------------------------------

# Every "NAME PID" of suite-runs.log is a process of that image name (case-blind) in
# the snapshot.
started_programs_in_snapshot() {
    local shown name pid missing=0
    shown=$(snapshot | awk '{ print $1, toupper($2) }')
    while read -r name pid; do
        grep -qxF "$pid ${name^^}" <<<"$shown" || { echo "  $name (pid $pid) is not in the snapshot" >&2; missing=1; }
    done < <(flow_started_programs)
    return "$missing"
}

none_of_the_suite_runs() {
    local shown name left=0
    shown=$(snapshot | awk '{ print toupper($2) }')
    for name in "${FLOW_LAUNCH_ORDER[@]}"; do
        if grep -qxF "${name^^}" <<<"$shown"; then echo "  $name still runs" >&2; left=1; fi
    done
    return "$left"
}

stop_suite() { wine_program velt-suite-processes.exe stop "${FLOW_LAUNCH_ORDER[@]}"; }

# The sandbox's clean-up finds Linux processes; the Windows programs are stopped by name.
flow_case_teardown() { stop_suite >/dev/null 2>&1; }

# --- cases ---------------------------------------------------------------------------

# Old copies of two programs on the drive, a signed release of the four: the launcher
# replaces two, adds two, with the server's date-times, and starts the six of office
# 5512; the test then finds them in a Windows process snapshot and stops them by name.
case_update_and_launch() {
    wine_flow_release_of_four

    run_console_launcher
    expect "exit status 0" equal "$FLOW_STATUS" 0
    expect "the run's log kept on the drive" grep -q '^.*update: download: done' "$FLOW_ROOT/Kelm/log/VeltControl.log"
    every_program_installed_from_release
    expect "no archive or temporary file left" no_stray_files
    expect "six programs started" flow_wait_runs "$FLOW_INSTALL" 6 30
    expect "the six of the launch rules started" \
        equal "$(flow_started_programs | awk '{ print $1 }' | upper_sorted)" \
        "$(printf '%s\n' "${FLOW_LAUNCH_ORDER[@]}" | upper_sorted)"
    expect "the started programs are in the Windows process snapshot" started_programs_in_snapshot

    stop_suite
    expect "stopped by name" none_of_the_suite_runs
}

flow_case_run
