#!/usr/bin/env bash
# Fault injection on the real programs: velt-update-server, VeltControl (unattended,
# offscreen) and copies of velt-sample-program, on a sandbox drive C:. Each case breaks
# an update in one way, several times over; after every run each program file must be
# the old one or the new one byte for byte, no archive or temporary file may be left
# (except right after the launcher itself was killed), the log must say what happened
# and the exit status must tell it. A run without the fault then repairs the suite.
#
#   fault_flow_test.sh CASE --bin-dir DIR --address 127.0.0.N [--repeat R]
#
# The server listens on port 7777 of the address, or on 7778 behind velt-fault-proxy.
# Exit status 0 passed, 1 failed, 77 skipped (the fault cannot be made on this host).
# The last line is a summary of the counts for docs/reliability.md.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../sandbox.sh"

source "$here/../flow_case.sh"
flow_case_args "$@"

# The exit statuses the launcher gives: every step done; a fault reported and the run
# carried on to start the programs; a fault that ended the run.
STATUS_DONE=0
STATUS_REPORTED=3
STATUS_ENDED=1
BIG_MB=${FAULT_BIG_MB:-8}        # VeltAuct.exe is this large, so faults land mid-transfer
BLOCK_TIMEOUT=2                  # TMAX_BLOCK_TIMEOUT for the launcher, in seconds

flow_case_begin fault
FLOW_CASE_LOGS=("proxy.log")
FLOW_CASE_LOG_LINES=40
PROXY_PID=
MOUNTED=

flow_case_teardown() {
    stop_proxy
    chattr -R -i "$FLOW_WORK" 2>/dev/null
    [ -n "$MOUNTED" ] && umount -l "$MOUNTED" 2>/dev/null
}

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# --- fixture -------------------------------------------------------------------------

programs=$FLOW_WORK/programs   # the new versions, as published
old=$FLOW_WORK/old             # the old versions, as installed before each run
initial=$FLOW_WORK/initial     # the whole install folder before each run

# New versions of the four downloaded programs; VeltAuct.exe carries BIG_MB of padding
# (random: its archive is as large; zeros: its archive is small and the file large).
make_release() {
    local padding=${1:-random} name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        flow_make_program "$name" "2024.03-$name" "2024-03-05 10:15:30" "$programs"
    done
    if [ "$padding" = random ]; then
        head -c $((BIG_MB << 20)) /dev/urandom >>"$programs/VeltAuct.exe"
    else
        head -c $((BIG_MB << 20)) /dev/zero >>"$programs/VeltAuct.exe"
    fi
    touch -d "2024-03-05 10:15:30" "$programs/VeltAuct.exe"
    flow_publish_release "$programs"
}

# Drive C: with old versions of all four, remembered for every repetition. Made before
# the release, which adds the launcher's [security] settings.
make_workstation() {
    flow_layout_drive --office 5512 --old "${FLOW_UPDATED_PROGRAMS[*]}"
    mkdir -p "$old"
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do cp -p "$FLOW_INSTALL/$name" "$old/$name"; done
    rm -rf "$initial"
    cp -a "$FLOW_INSTALL" "$initial"
}

# Back to the state before a run: no process of the sandbox, the install folder as made.
restore_workstation() {
    stop_proxy
    flow_cleanup
    find "$FLOW_INSTALL" -mindepth 1 -delete
    cp -a "$initial"/. "$FLOW_INSTALL"/
}

start_server_on() {
    FLOW_PORT=$1 flow_start_server
}

start_proxy() {
    "$FLOW_BIN/velt-fault-proxy" --listen "$FLOW_ADDR:7777" "$@" >>"$FLOW_WORK/proxy.log" 2>&1 &
    PROXY_PID=$!
    local tries
    for tries in $(seq 100); do
        (exec 3<>"/dev/tcp/$FLOW_ADDR/7777") 2>/dev/null && return 0
        sleep 0.05
    done
    flow_die "velt-fault-proxy is not listening"
}

stop_proxy() {
    [ -n "$PROXY_PID" ] || return 0
    kill -KILL "$PROXY_PID" 2>/dev/null
    wait "$PROXY_PID" 2>/dev/null
    PROXY_PID=
}

# --- what must hold after a run --------------------------------------------------------

runs=0 intact=0 files_new=0 files_old=0 files_broken=0 leftover_runs=0 status_ok=0 log_ok=0
repairs=0 repaired=0

# Each program file is the old or the new version, byte for byte.
check_programs() {
    local name broken=0
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        if cmp -s "$FLOW_INSTALL/$name" "$programs/$name"; then
            files_new=$((files_new + 1))
        elif cmp -s "$FLOW_INSTALL/$name" "$old/$name"; then
            files_old=$((files_old + 1))
        else
            files_broken=$((files_broken + 1))
            broken=1
            fail "run $FLOW_RUNS: $name is neither the old nor the new version"
        fi
    done
    [ "$broken" -eq 0 ] && intact=$((intact + 1))
}

check_no_leftovers() {
    local found
    found=$(flow_stray_files | paste -sd' ' -)
    if [ -n "$found" ]; then
        leftover_runs=$((leftover_runs + 1))
        fail "run $FLOW_RUNS left behind: $found"
    fi
}

# check_run EXPECTED_STATUS LOG_TEXT...: the run's status and that its log holds each text.
check_run() {
    local expected=$1 text all_logged=1
    shift
    runs=$((runs + 1))
    if [ "$FLOW_STATUS" -eq "$expected" ]; then
        status_ok=$((status_ok + 1))
    else
        fail "run $FLOW_RUNS: exit status $FLOW_STATUS, expected $expected"
    fi
    for text in "$@"; do
        grep -qF -- "$text" "$FLOW_LOG" || { all_logged=0; fail "run $FLOW_RUNS: the log does not say: $text"; }
    done
    [ "$all_logged" -eq 1 ] && log_ok=$((log_ok + 1))
    check_programs
    check_no_leftovers
}

# A run without the fault brings every program to the new version.
check_repair() {
    repairs=$((repairs + 1))
    flow_run_launcher
    local before=$failures name
    [ "$FLOW_STATUS" -eq "$STATUS_DONE" ] || fail "repair run $FLOW_RUNS: exit status $FLOW_STATUS"
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        cmp -s "$FLOW_INSTALL/$name" "$programs/$name" || fail "repair run $FLOW_RUNS: $name not updated"
    done
    [ -z "$(flow_stray_files)" ] || fail "repair run $FLOW_RUNS left behind: $(flow_stray_files | paste -sd' ' -)"
    [ "$failures" -eq "$before" ] && repaired=$((repaired + 1))
}

summary() {
    echo "summary: $case_name runs=$runs intact=$intact/$runs files_old=$files_old" \
         "files_new=$files_new files_broken=$files_broken runs_with_leftovers=$leftover_runs" \
         "status_as_expected=$status_ok/$runs log_says_it=$log_ok/$runs repaired=$repaired/$repairs"
}

# --- the faults ----------------------------------------------------------------------

readonly DOWNLOAD_ERROR="VeltAuct.exe.zip Down Load error"

# The proxy breaks VeltAuct.exe's archive mid-transfer in the way named: "kill-server"
# kills the server (the downloads after it find none), "reset" and "stall" break only
# that connection (the server lives on, so the other programs are updated).
proxy_breaks_download() {
    local how=$1
    make_workstation
    make_release
    local r then after
    for r in $(seq "$repeat"); do
        restore_workstation
        start_server_on 7778
        then=$how after="installed VeltLog.exe"
        [ "$how" = kill-server ] && then="kill:$FLOW_SERVER_PID" after="message: VeltLog.exe.zip Down Load error"
        start_proxy --to "$FLOW_ADDR:7778" --on OMAN0307R5 --match VeltAuct.exe.zip \
            --after-bytes 262144 --then "$then"
        flow_run_launcher "TMAX_BLOCK_TIMEOUT=$BLOCK_TIMEOUT"
        if [ "$how" = kill-server ]; then
            grep -q "server $FLOW_SERVER_PID killed" "$FLOW_WORK/proxy.log" || fail "the server was not killed mid-download"
            FLOW_SERVER_PID=
        fi
        check_run "$STATUS_REPORTED" "message: $DOWNLOAD_ERROR" "$after"
        stop_proxy
        flow_stop_server
        start_server_on 7777
        check_repair
    done
}

# The server is killed while it sends VeltAuct.exe's archive.
case_server_killed_mid_download() { proxy_breaks_download kill-server; }

# The connection is reset in the middle of VeltAuct.exe's archive.
case_connection_reset_mid_download() { proxy_breaks_download reset; }

# A host that accepts and never answers: the file list gives up after the block
# timeout (error 13) and nothing is downloaded.
case_peer_never_answers() {
    make_workstation
    make_release
    local r
    for r in $(seq "$repeat"); do
        restore_workstation
        start_proxy --silent
        local start=$SECONDS
        flow_run_launcher "TMAX_BLOCK_TIMEOUT=$BLOCK_TIMEOUT"
        [ $((SECONDS - start)) -lt 20 ] || fail "the launcher took $((SECONDS - start)) s"
        check_run "$STATUS_REPORTED" "message: 서버파일정보 조회중 오류가 발생하였습니다" "TPETIME"
        stop_proxy
        start_server_on 7777
        check_repair
    done
}

# The host stops sending in the middle of VeltAuct.exe's archive and keeps the
# connection open: that download gives up after the block timeout, the others go on.
case_peer_stalls_mid_download() { proxy_breaks_download stall; }

# The install folder on a filesystem of its own, with the workstation and the release
# made; shrink_install_folder then leaves it EXTRA_KB more room than the folder takes
# before a run.
SMALL_KB=
mount_install_folder() {
    mkdir -p "$FLOW_INSTALL"
    mount -t tmpfs -o size=512m tmpfs "$FLOW_INSTALL" 2>/dev/null || skip "cannot mount a small filesystem here"
    MOUNTED=$FLOW_INSTALL
    make_workstation
    make_release
}

set_install_folder_room() {
    SMALL_KB=$(( $(df -k --output=used "$FLOW_INSTALL" | tail -1 | tr -d ' ') + $1 ))
}

shrink_install_folder() {
    mount -o remount,size=${SMALL_KB}k "$FLOW_INSTALL" || flow_die "cannot resize $FLOW_INSTALL"
}

grow_install_folder() {
    mount -o remount,size=512m "$FLOW_INSTALL" || flow_die "cannot resize $FLOW_INSTALL"
}

# The new VeltAuct.exe's size in kB.
program_kb() {
    echo $(( $(stat -c %s "$programs/VeltAuct.exe") / 1024 ))
}

# The install folder on its own filesystem with ROOM kB free at each run ("program+N":
# N more than the new VeltAuct.exe takes); the run must end with STATUS and log every
# one of the MESSAGES.
run_with_full_disk() {
    local room=$1 status=$2
    shift 2
    mount_install_folder
    [[ $room == program+* ]] && room=$(( $(program_kb) + ${room#program+} ))
    set_install_folder_room "$room"
    local r
    for r in $(seq "$repeat"); do
        restore_workstation
        shrink_install_folder
        start_server_on 7777
        flow_run_launcher
        check_run "$status" "$@"
        grow_install_folder
        check_repair
    done
}

# Room for the new VeltAuct.exe, not for its archive as well: archives are inflated
# from memory and never stored in the install folder, so every program is updated.
case_disk_full_archive() {
    run_with_full_disk program+1024 "$STATUS_DONE" "installed VeltAuct.exe" "installed VeltLog.exe"
}

# The disk fills while VeltAuct.exe is written from its archive: the error ends the
# run, the old VeltAuct.exe stays.
case_disk_full_program() {
    run_with_full_disk 2048 "$STATUS_ENDED" "No space left on device"
}

# A limit on the size of the files the launcher writes (RLIMIT_FSIZE, 4 MB): the
# archive of VeltAuct.exe is small (zeros compress) but the file is not, so writing
# it fails; the launcher must not die of SIGXFSZ.
case_file_size_limit() {
    make_workstation
    make_release zeros
    local r
    for r in $(seq "$repeat"); do
        restore_workstation
        start_server_on 7777
        FLOW_RUNS=$((FLOW_RUNS + 1))
        FLOW_LOG=$FLOW_WORK/launcher-$FLOW_RUNS.log
        FLOW_STATUS=0
        (
            ulimit -f 4096
            env VELT_ROOT="$FLOW_ROOT" VELT_UNATTENDED=1 QT_QPA_PLATFORM=offscreen \
                timeout -k 5 30 "$FLOW_BIN/VeltControl"
        ) >"$FLOW_LOG" 2>&1 </dev/null || FLOW_STATUS=$?
        check_run "$STATUS_ENDED" "File too large"
        check_repair
    done
}

# PATH made immutable for the run; the run ends with the message given.
run_with_immutable() {
    local path=$1 message=$2
    make_workstation
    make_release
    local r
    for r in $(seq "$repeat"); do
        restore_workstation
        start_server_on 7777
        chattr +i "$path" 2>/dev/null || skip "chattr +i is not supported here"
        flow_run_launcher
        chattr -i "$path"
        check_run "$STATUS_ENDED" "$message"
        check_repair
    done
}

# The install folder cannot be written (immutable): nothing can be stored, the run
# ends before anything is fetched.
case_read_only_install_folder() { run_with_immutable "$FLOW_INSTALL" "message: "; }

# VeltAuct.exe cannot be replaced (immutable): its install fails and ends the run;
# the file stays as it was and no archive or temporary file is left.
case_program_not_replaceable() { run_with_immutable "$FLOW_INSTALL/VeltAuct.exe" "Operation not permitted"; }

# The launcher is killed (SIGKILL) at points spread over its run; after each kill the
# program files are old or new, and the next run repairs the suite and clears what the
# killed run left.
case_launcher_killed() {
    make_workstation
    make_release
    restore_workstation
    start_server_on 7777
    local started=$EPOCHREALTIME
    flow_run_launcher
    local took_ms
    took_ms=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }')
    [ "$FLOW_STATUS" -eq 0 ] || flow_die "the launcher does not run cleanly here (status $FLOW_STATUS)"
    local r delay_ms pid seed=${FAULT_SEED:-$RANDOM}
    RANDOM=$seed
    echo "launcher run takes $took_ms ms; kill points from seed $seed"
    for r in $(seq "$repeat"); do
        restore_workstation
        start_server_on 7777
        delay_ms=$(( took_ms * (r - 1) / repeat + RANDOM % (took_ms / repeat + 1) ))
        FLOW_RUNS=$((FLOW_RUNS + 1))
        FLOW_LOG=$FLOW_WORK/launcher-$FLOW_RUNS.log
        env VELT_ROOT="$FLOW_ROOT" VELT_UNATTENDED=1 QT_QPA_PLATFORM=offscreen \
            "$FLOW_BIN/VeltControl" >"$FLOW_LOG" 2>&1 </dev/null &
        pid=$!
        sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        echo "run $FLOW_RUNS: killed after $delay_ms ms, at: $(tail -1 "$FLOW_LOG")"
        runs=$((runs + 1))
        status_ok=$((status_ok + 1))  # killed: there is no status to tell
        log_ok=$((log_ok + 1))
        check_programs
        [ -z "$(flow_stray_files)" ] || leftover_runs=$((leftover_runs + 1))  # allowed after a kill
        check_repair
    done
}

# A second launcher started while the first is in the middle of a slow download finds
# the first one running (its lock on the drive), says so and ends at once, touching no
# file; the first one goes on and installs every file.
case_second_launcher_mid_download() {
    make_workstation
    make_release
    local r tries first second_status drive_before drive_after
    for r in $(seq "$repeat"); do
        restore_workstation
        start_server_on 7778
        # VeltAuct.exe's archive (BIG_MB) at 2 MiB a second: a few seconds.
        start_proxy --to "$FLOW_ADDR:7778" --on OMAN0307R5 --match VeltAuct.exe.zip \
            --after-bytes 0 --then trickle:2097152
        FLOW_RUNS=$((FLOW_RUNS + 1))
        FLOW_LOG=$FLOW_WORK/launcher-$FLOW_RUNS.log
        env VELT_ROOT="$FLOW_ROOT" VELT_UNATTENDED=1 QT_QPA_PLATFORM=offscreen \
            timeout -k 5 60 "$FLOW_BIN/VeltControl" >"$FLOW_LOG" 2>&1 </dev/null &
        first=$!
        local lines_before
        lines_before=$(wc -l <"$FLOW_WORK/proxy.log")
        for tries in $(seq 400); do
            tail -n +"$((lines_before + 1))" "$FLOW_WORK/proxy.log" | grep -q "the rest at" && break
            sleep 0.05
        done
        drive_before=$(find "$FLOW_ROOT" -printf '%p %s %T@ %C@\n' | sort)
        second_status=0
        env VELT_ROOT="$FLOW_ROOT" VELT_UNATTENDED=1 QT_QPA_PLATFORM=offscreen \
            timeout -k 5 30 "$FLOW_BIN/VeltControl" >"$FLOW_WORK/second-$r.log" 2>&1 </dev/null || second_status=$?
        kill -0 "$first" 2>/dev/null || fail "run $FLOW_RUNS: the first launcher was no longer downloading when the second ended"
        drive_after=$(find "$FLOW_ROOT" -printf '%p %s %T@ %C@\n' | sort)
        [ "$second_status" -eq 4 ] || fail "run $FLOW_RUNS: the second launcher's exit status $second_status, expected 4"
        grep -qF "another launcher is running on this drive" "$FLOW_WORK/second-$r.log" ||
            fail "run $FLOW_RUNS: the second launcher's log does not say why it ended"
        [ "$drive_after" = "$drive_before" ] ||
            fail "run $FLOW_RUNS: the second launcher touched the drive: $(diff <(echo "$drive_before") <(echo "$drive_after") | head -5)"
        FLOW_STATUS=0
        wait "$first" || FLOW_STATUS=$?
        check_run "$STATUS_DONE" "installed VeltAuct.exe" "installed VeltLog.exe"
        local name
        for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
            cmp -s "$FLOW_INSTALL/$name" "$programs/$name" || fail "run $FLOW_RUNS: $name not updated"
        done
        stop_proxy
        flow_stop_server
    done
}

# What killed runs leave (temporary files of the programs, of the environment file and
# of the settings file, archives) is cleared by the next run, which updates as usual.
case_leftovers_of_killed_runs() {
    make_workstation
    make_release
    local r
    for r in $(seq "$repeat"); do
        restore_workstation
        local planted=("$FLOW_INSTALL/.VeltAuct.exe.part-k3x9q2ab" "$FLOW_INSTALL/.tmax.env.Qw3rTy"
                       "$FLOW_INSTALL/VeltLog.exe.zip" "$FLOW_INSTALL/.Fennlog.exe.zip.part-00aa11bb"
                       "$FLOW_KELM_BIN/.kelm_ini.ini.a1B2c3")
        local file
        for file in "${planted[@]}"; do printf 'left' >"$file"; done
        start_server_on 7777
        flow_run_launcher
        check_run "$STATUS_DONE" "removed the leftover"
        for file in "${planted[@]}"; do
            [ ! -e "$file" ] || fail "run $FLOW_RUNS: $(basename "$file") is still there"
        done
        local name
        for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
            cmp -s "$FLOW_INSTALL/$name" "$programs/$name" || fail "run $FLOW_RUNS: $name not updated"
        done
    done
}

flow_case_run summary
