#!/usr/bin/env bash
# Full-flow tests: the real velt-update-server, VeltControl (unattended, offscreen) and
# copies of velt-sample-program as the suite's programs, on a temporary drive C:.
#   full_flow_test.sh CASE --bin-dir DIR --address 127.0.0.N
# Each case runs its server on its own loopback address so cases can run side by side.
# Exit status 0 passed, 1 failed, 77 skipped. A failed case prints the logs and keeps its
# folder; FLOW_KEEP=1 does so for every case.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/sandbox.sh"

source "$(dirname "${BASH_SOURCE[0]}")/flow_case.sh"
flow_case_args "$@"
flow_case_begin flow

# --- fixture -------------------------------------------------------------------------

source "$(dirname "${BASH_SOURCE[0]}")/dated_release.sh"

# make_release [TRUST]: see flow_publish_release.
make_release() {
    make_dated_programs
    flow_publish_release "$programs" 1 "${1:-key}"
}

# Keeps a copy of the install folder's program files to compare with later.
save_install_folder() {
    rm -rf "$FLOW_WORK/before"
    mkdir -p "$FLOW_WORK/before"
    cp -a "$FLOW_INSTALL"/*.exe "$FLOW_WORK/before/"
}

unchanged_since_saved() {
    local name=$1
    cmp -s "$FLOW_WORK/before/$name" "$FLOW_INSTALL/$name" || { echo "  $name: content differs" >&2; return 1; }
    equal "$(stat -c %Y "$FLOW_INSTALL/$name")" "$(stat -c %Y "$FLOW_WORK/before/$name")"
}

# Names of the programs started in the install folder, upper-cased, in start order
# (process ids grow in the order the launcher forked them; the log lines themselves
# may land in any order since the programs start side by side).
started_names() {
    flow_started_programs | sort -k2,2n | awk '{ print toupper($1) }' | paste -sd' ' -
}

launch_order_names() {
    local count=${1:-6}
    printf '%s\n' "${FLOW_LAUNCH_ORDER[@]:0:$count}" | awk '{ print toupper($0) }' | paste -sd' ' -
}


process_gone() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ "$state" = Z ] || [ "$state" = X ]
}

logged() { grep -qF -- "$1" "$FLOW_LOG"; }

# --- cases ---------------------------------------------------------------------------

case_fresh_workstation() {
    flow_layout_drive --office 5512
    make_release
    flow_start_server
    flow_run_launcher
    expect "exit status 0" equal "$FLOW_STATUS" 0
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name installed with the server's content and date" installed_from_release "$name"
    done
    expect "no archive or temporary file left" no_stray_files
    expect "six programs started" flow_wait_runs "$FLOW_INSTALL" 6
    expect "programs 1 to 6 started in order" equal "$(started_names)" "$(launch_order_names 6)"
}

case_up_to_date() {
    flow_layout_drive --office 5512 --old "VeltAuct.exe VeltLog.exe"
    make_release
    flow_start_server
    flow_run_launcher
    expect "first run exit status 0" equal "$FLOW_STATUS" 0
    flow_wait_runs "$FLOW_INSTALL" 6
    local first_run
    first_run=$(flow_started_programs)
    local name stamps_before stamps_after
    stamps_before=$(cd "$FLOW_INSTALL" && stat -c '%n %Y %Z %s' "${FLOW_UPDATED_PROGRAMS[@]}")
    local server_lines
    server_lines=$(wc -l <"$FLOW_SERVER_LOG")

    flow_run_launcher
    expect "second run exit status 0" equal "$FLOW_STATUS" 0
    expect "no download shown" eval '! logged "FILE DOWN LOAD ..."'
    expect "no download asked of the server" \
        awk -v from="$server_lines" 'NR > from && /OMAN0307R5/ { asked = 1 } END { exit asked }' \
        "$FLOW_SERVER_LOG"
    stamps_after=$(cd "$FLOW_INSTALL" && stat -c '%n %Y %Z %s' "${FLOW_UPDATED_PROGRAMS[@]}")
    expect "installed files untouched" equal "$stamps_after" "$stamps_before"
    expect "programs started again" flow_wait_runs "$FLOW_INSTALL" 12
    expect "the second run started programs 1 to 6 in order" \
        equal "$(flow_started_programs | tail -n +7 | sort -k2,2n | awk '{ print toupper($1) }' | paste -sd' ' -)" \
        "$(launch_order_names 6)"
    # VeltReLog.exe is started but is not on the stop list, so it stays.
    local pid
    while read -r name pid; do
        [ "$name" = VeltReLog.exe ] && continue
        expect "$name of the first run stopped" process_gone "$pid"
    done <<<"$first_run"
}

case_running_programs_stopped() {
    flow_layout_drive --office 5512 --old "VeltAuct.exe"
    make_release
    flow_start_server
    # Suite programs already running from elsewhere, under names in any letter case.
    # Each runs under a watcher that notes when it ended.
    local running=$FLOW_WORK/running names=(VeltAuct.exe VeltLog.exe quillup.exe FENNLOG.EXE velttrans.exe VeltAuth.exe)
    local name
    for name in "${names[@]}"; do
        flow_make_program "$name" running "2008-11-27 09:00:00" "$running"
        (cd "$running" && { "./$name"; echo "$EPOCHREALTIME" >"$name.ended"; }) >/dev/null 2>&1 &
    done
    flow_wait_runs "$running" "${#names[@]}" || { echo "the running programs did not start" >&2; exit 1; }

    flow_run_launcher
    expect "exit status 0" equal "$FLOW_STATUS" 0
    expect "VeltAuct.exe updated" installed_from_release VeltAuct.exe
    # The change time of the installed file is when the update replaced it.
    local replaced
    replaced=$(date -d "$(stat -c %z "$FLOW_INSTALL/VeltAuct.exe")" +%s.%N)
    for name in "${names[@]}"; do
        expect "running $name stopped" test -f "$running/$name.ended"
        [ -f "$running/$name.ended" ] || continue
        expect "running $name stopped before the update" \
            awk -v ended="$(cat "$running/$name.ended")" -v replaced="$replaced" \
            'BEGIN { exit !(ended < replaced) }'
    done
    expect "programs 1 to 6 started in order" flow_wait_runs "$FLOW_INSTALL" 6
    expect "programs 1 to 6 started in order" equal "$(started_names)" "$(launch_order_names 6)"
}

case_not_admitted() {
    local own
    own=$(flow_workstation_address) || skip "this host name has no IPv4 address"
    [ "${own##*.}" = 91 ] && skip "this workstation's address $own ends in 91, which is always admitted"
    flow_layout_drive --office 5512 --admit no --old "VeltAuct.exe VeltLog.exe"
    make_release
    flow_start_server
    flow_run_launcher
    expect "exit status 0" equal "$FLOW_STATUS" 0
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name updated" installed_from_release "$name"
    done
    sleep 1
    expect "nothing started" equal "$(started_names)" ""
}

case_server_not_running() {
    flow_layout_drive --office 5512 --old "${FLOW_UPDATED_PROGRAMS[*]}"
    make_release
    save_install_folder
    # No server on this address: connecting is refused.
    flow_run_launcher
    expect "exit status 3 (problems reported)" equal "$FLOW_STATUS" 3
    local tpstart listing
    tpstart=$(grep -nF "message: TPStart 오류 : 28 (" "$FLOW_LOG" | head -1 | cut -d: -f1)
    listing=$(grep -nF 'message: 서버파일정보 조회중 오류가 발생하였습니다\r' "$FLOW_LOG" | head -1 | cut -d: -f1)
    expect "the TPStart message box logged" test -n "$tpstart"
    expect "the file-list message box logged" test -n "$listing"
    expect "the TPStart message box comes first" test "${tpstart:-0}" -lt "${listing:-0}"
    expect "no download shown" eval '! logged "FILE DOWN LOAD ..."'
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name unchanged" unchanged_since_saved "$name"
    done
    expect "programs started" flow_wait_runs "$FLOW_INSTALL" 6
    expect "programs 1 to 6 started in order" equal "$(started_names)" "$(launch_order_names 6)"
}

case_install_folder_missing() {
    flow_layout_drive --office 5512 --no-install-folder
    make_release
    flow_start_server
    flow_run_launcher
    expect "exit status 1" equal "$FLOW_STATUS" 1
    expect "the error logged as a message box" logged "message: "
    expect "no service called" eval '! grep -q OMAN0307 "$FLOW_SERVER_LOG"'
    expect "no install folder made" test ! -e "$FLOW_INSTALL"
    sleep 0.5
    expect "nothing started" equal "$(find "$FLOW_ROOT" -iname suite-runs.log)" ""
}

# Flips one byte in the middle of a file.
flip_byte() {
    local file=$1 offset byte
    offset=$(($(stat -c %s "$file") / 2))
    byte=$(od -An -tu1 -j "$offset" -N1 "$file" | tr -d ' ')
    printf "\\x$(printf %02x $((byte ^ 0xFF)))" \
        | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# A launcher that takes unsigned lists, as the first version did: the archive that does
# not inflate ends the run, and the program it was to replace stays as it was.
case_corrupt_archive() {
    flow_signed_releases || skip "a plain release folder has no ready-made archives to corrupt"
    flow_layout_drive --office 5512 --old "VeltAuct.exe VeltLog.exe"
    make_release unsigned
    save_install_folder
    flip_byte "$FLOW_RELEASE/VeltAuct.exe.zip"
    flow_start_server
    flow_run_launcher
    expect "exit status 1" equal "$FLOW_STATUS" 1
    expect "VeltAuct.exe unchanged" unchanged_since_saved VeltAuct.exe
    expect "VeltLog.exe, after the failed file, unchanged" unchanged_since_saved VeltLog.exe
    # The run ends at the failed inflation, before the archive would be deleted; no
    # half-inflated file may be left beside it.
    expect "no temporary file left" equal "$(flow_stray_files | grep -v '^VeltAuct\.exe\.zip$')" ""
    sleep 0.5
    expect "nothing started" equal "$(started_names)" ""
}

# A launcher with the publisher's key: the signed list vouches for no such content, so
# the file is not installed, a message box names it, and the other files and the start
# of the suite go on.
case_corrupt_archive_signed() {
    flow_signed_releases || skip "signed releases need velt-publish"
    flow_layout_drive --office 5512 --old "VeltAuct.exe VeltLog.exe"
    make_release
    save_install_folder
    flip_byte "$FLOW_RELEASE/VeltAuct.exe.zip"
    flow_start_server
    flow_run_launcher
    expect "exit status 3 (problems reported)" equal "$FLOW_STATUS" 3
    expect "VeltAuct.exe unchanged" unchanged_since_saved VeltAuct.exe
    expect "the refusal shown" logged "message: VeltAuct.exe 파일의 내용이 서명된 배포 목록과 달라"
    expect "VeltLog.exe installed" installed_from_release VeltLog.exe
    expect "no archive or temporary file left" no_stray_files
    expect "programs started" flow_wait_runs "$FLOW_INSTALL" 6
    expect "programs 1 to 6 started in order" equal "$(started_names)" "$(launch_order_names 6)"
}

# A host replays the genuine signed list and sends, for VeltAuct.exe, a zlib stream of
# zeros padded to the signed archive size: it would inflate to about a thousand times
# that. Under a 4 MB limit on the files the launcher writes (a small disk), inflating
# must stop at the signed file size, long before the limit: the old file stays, the
# row's message is shown, and the run goes on to start the suite.
case_archive_bomb_signed() {
    flow_signed_releases || skip "signed releases need velt-publish"
    command -v python3 >/dev/null || skip "python3 is not installed"
    flow_layout_drive --office 5512 --old "VeltAuct.exe VeltLog.exe"
    make_release
    save_install_folder
    python3 - "$FLOW_RELEASE/VeltAuct.exe.zip" <<'PY'
import sys, zlib
path = sys.argv[1]
size = len(open(path, "rb").read())
zeros = size * 1000
bomb = zlib.compress(bytes(zeros), 9)
while len(bomb) > size:
    zeros //= 2
    bomb = zlib.compress(bytes(zeros), 9)
open(path, "wb").write(bomb + bytes(size - len(bomb)))
PY
    flow_start_server
    FLOW_RUNS=$((FLOW_RUNS + 1))
    FLOW_LOG=$FLOW_WORK/launcher-$FLOW_RUNS.log
    FLOW_STATUS=0
    (
        ulimit -f 4096
        env VELT_ROOT="$FLOW_ROOT" VELT_UNATTENDED=1 QT_QPA_PLATFORM=offscreen \
            timeout -k 5 30 "$FLOW_BIN/VeltControl"
    ) >"$FLOW_LOG" 2>&1 </dev/null || FLOW_STATUS=$?
    expect "exit status 3 (problems reported)" equal "$FLOW_STATUS" 3
    expect "VeltAuct.exe unchanged" unchanged_since_saved VeltAuct.exe
    expect "stopped at the signed size" logged "Inflated past $(stat -c %s "$programs/VeltAuct.exe") bytes"
    expect "the refusal shown" logged "message: VeltAuct.exe 파일의 내용이 서명된 배포 목록과 달라"
    expect "VeltLog.exe installed" installed_from_release VeltLog.exe
    expect "no archive or temporary file left" no_stray_files
    expect "programs started" flow_wait_runs "$FLOW_INSTALL" 6
}

# VELT_ROOT given relative to the folder the launcher starts in: the drive stays there
# when the launcher changes into the install folder, and the programs it starts find
# the same drive.
case_relative_drive_root() {
    flow_layout_drive --office 5512 --old "VeltAuct.exe"
    make_release
    flow_start_server
    FLOW_STATUS=0
    FLOW_RUNS=$((FLOW_RUNS + 1))
    FLOW_LOG=$FLOW_WORK/launcher-$FLOW_RUNS.log
    (cd "$FLOW_WORK" && env VELT_ROOT=C VELT_UNATTENDED=1 QT_QPA_PLATFORM=offscreen \
        timeout -k 5 30 "$FLOW_BIN/VeltControl" >"$FLOW_LOG" 2>&1 </dev/null) || FLOW_STATUS=$?
    expect "exit status 0" equal "$FLOW_STATUS" 0
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name installed with the server's content and date" installed_from_release "$name"
    done
    expect "no stray drive in the install folder" test ! -e "$FLOW_INSTALL/C"
    expect "no archive or temporary file left" no_stray_files
    expect "six programs started" flow_wait_runs "$FLOW_INSTALL" 6
}

declare -F "case_$case_name" >/dev/null || { echo "no such case: $case_name" >&2; exit 2; }
# The launch rules go by this machine's address; without one no case can admit it.
flow_workstation_address >/dev/null || skip "this host name resolves to no IPv4 address"
flow_case_run
