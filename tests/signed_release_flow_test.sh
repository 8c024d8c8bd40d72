#!/usr/bin/env bash
# Full-flow tests of signed releases: velt-publish makes the release, the real
# velt-update-server serves it, VeltControl (unattended, offscreen) checks it, and
# copies of velt-sample-program stand for the suite's programs.
#   signed_release_flow_test.sh CASE --bin-dir DIR --address 127.0.0.N
# Every case but the first tampers with the release or the launcher's trust, and then
# nothing may be installed: the old programs stay byte for byte and are the ones that
# start. Exit status 0 passed, 1 failed, 77 skipped.
set -uo pipefail
source "$(dirname "$0")/sandbox.sh"
source "$(dirname "$0")/flow_case.sh"
flow_case_args "$@"
flow_case_begin signed
FLOW_CASE_LOGS=("publish*.log")

flow_signed_releases || skip "velt-publish is not built"

# --- fixture -------------------------------------------------------------------------

settings=$FLOW_KELM_BIN/VeltControl.ini
state=$FLOW_KELM_BIN/VeltControl.state
programs=$FLOW_WORK/programs
old_version=2008.11.27-old

# The workstation holds old copies of the four downloaded programs; the release offers
# newer ones (version text VERSION).
set_up() {
    flow_layout_drive --office 5512 --old "${FLOW_UPDATED_PROGRAMS[*]}" --old-version "$old_version"
    make_programs 2024.03
    mkdir -p "$FLOW_WORK/before"
    cp -a "$FLOW_INSTALL"/*.exe "$FLOW_WORK/before/"
}

make_programs() {
    local version=$1 name
    rm -rf "$programs"
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        flow_make_program "$name" "$version-$name" "2024-03-05 10:15:30" "$programs"
    done
}

# Publishes the programs as release NUMBER with the sandbox's key pair (made on first
# use) and puts its public key into the launcher's settings.
publish() {
    flow_publish_release "$programs" "${1:-1}"
}

# Changes the byte in the middle of a file: its lowest bit, except that a lowercase
# hexadecimal letter becomes another (a-b, c-d, e-f). A digit stays a digit and a
# digest stays a digest, so a tampered list still reads as a list and only its
# signature can tell ('a' and 'f' flipped in the bit would make it unreadable, and the
# server would refuse to serve it at all).
flip_byte() {
    local file=$1 offset byte
    offset=$(($(stat -c %s "$file") / 2))
    byte=$(od -An -tu1 -j "$offset" -N1 "$file" | tr -d ' ')
    case $byte in
        9[7-9] | 10[0-2]) byte=$(((byte - 97 ^ 1) + 97)) ;;
        *) byte=$((byte ^ 1)) ;;
    esac
    printf "\\x$(printf %02x "$byte")" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

logged() { grep -qF -- "$1" "$FLOW_LOG"; }

# A value of [security] as the launcher left it, in the settings file or in FILE.
security_value() {
    [ -f "${2:-$settings}" ] || return 0
    iconv -f CP949 -t UTF-8 "${2:-$settings}" | tr -d '\r' \
        | awk -F= -v key="$1" '/^\[/ { s = ($0 == "[security]") } s && $1 == key { print $2 }'
}

# The release the launcher remembers: the higher of last_release in its state file
# and in the settings file.
remembered_release() {
    local in_settings in_state
    in_settings=$(security_value last_release)
    in_state=$(security_value last_release "$state")
    echo $((${in_settings:-0} > ${in_state:-0} ? ${in_settings:-0} : ${in_state:-0}))
}

flow_case_teardown() {
    chattr -i "$settings" 2>/dev/null
    return 0
}

unchanged_since_saved() {
    local name=$1
    cmp -s "$FLOW_WORK/before/$name" "$FLOW_INSTALL/$name" || { echo "  $name: content differs" >&2; return 1; }
    equal "$(stat -c %Y "$FLOW_INSTALL/$name")" "$(stat -c %Y "$FLOW_WORK/before/$name")"
}

installed_from_release() {
    local name=$1
    cmp -s "$programs/$name" "$FLOW_INSTALL/$name" || { echo "  $name: content differs" >&2; return 1; }
}


# "NAME VERSION" of every program started so far, upper-cased names, sorted.
started_versions() {
    [ -f "$FLOW_INSTALL/suite-runs.log" ] || return 0
    awk 'NF >= 3 { print toupper($1), $2 }' "$FLOW_INSTALL/suite-runs.log" | sort
}

# The six programs of office 5512 came up, and the three of them that are downloaded
# (Fennlog.exe is not started for this office) run in the version given.
started_with() {
    local version_of_updated=$1
    # Generous: on a loaded machine the six programs may take a while to come up.
    flow_wait_runs "$FLOW_INSTALL" 6 20 || { echo "  fewer than six programs started" >&2; return 1; }
    local expected="" name
    for name in "${FLOW_UPDATED_PROGRAMS[@]:0:3}"; do
        expected+="$(echo "$name" | tr a-z A-Z) $($version_of_updated "$name")"$'\n'
    done
    equal "$(started_versions | grep -E '^(VELTAUCT|VELTLOG|QUILLUP)\.EXE ')" \
        "$(printf '%s' "$expected" | sort)"
}
old_version_of() { echo "$old_version"; }
new_version_of() { echo "2024.03-$1"; }

# What every refused case must show: the launcher ran to its end, showed MESSAGE,
# fetched no archive, changed no program and started the old ones.
expect_nothing_installed() {
    local message=$1
    expect "exit status 3 (problems reported)" equal "$FLOW_STATUS" 3
    expect "message box: $message" logged "message: $message"
    expect "no archive asked of the server" eval '! grep -q OMAN0307R5 "$FLOW_SERVER_LOG"'
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name unchanged" unchanged_since_saved "$name"
    done
    expect "no archive or temporary file left" no_stray_files
    expect "the old programs started" started_with old_version_of
}

# --- cases ---------------------------------------------------------------------------

case_signed_release_installs() {
    set_up
    publish 3
    flow_start_server
    flow_run_launcher
    expect "exit status 0" equal "$FLOW_STATUS" 0
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name installed" installed_from_release "$name"
    done
    expect "no archive or temporary file left" no_stray_files
    expect "the new programs started" started_with new_version_of
    expect "release 3 remembered" equal "$(remembered_release)" 3
    expect "no message box" eval '! logged "message: "'
}

case_flipped_archive() {
    set_up
    publish
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do flip_byte "$FLOW_RELEASE/$name.zip"; done
    flow_start_server
    flow_run_launcher
    expect "exit status 3 (problems reported)" equal "$FLOW_STATUS" 3
    expect "every archive was fetched" equal "$(grep -c OMAN0307R5 "$FLOW_SERVER_LOG")" 4
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name unchanged" unchanged_since_saved "$name"
        expect "a message box names $name" \
            logged "message: $name 파일의 내용이 서명된 배포 목록과 달라 설치하지 않았습니다."
    done
    expect "no archive or temporary file left" no_stray_files
    expect "the old programs started" started_with old_version_of
}

case_flipped_list() {
    set_up
    publish
    flip_byte "$FLOW_RELEASE/release.grid"
    flow_start_server
    flow_run_launcher
    expect_nothing_installed "서버 파일 목록의 서명이 올바르지 않아 프로그램을 내려받지 않습니다."
}

case_flipped_signature() {
    set_up
    publish
    flip_byte "$FLOW_RELEASE/release.sig"
    flow_start_server
    flow_run_launcher
    expect_nothing_installed "서버 파일 목록의 서명이 올바르지 않아 프로그램을 내려받지 않습니다."
}

case_other_key() {
    set_up
    publish
    # The same programs, signed by a key the launcher does not know.
    "$FLOW_BIN/velt-publish" keygen --out "$FLOW_WORK/intruder" >/dev/null 2>&1 \
        || flow_die "keygen failed"
    rm -rf "$FLOW_RELEASE"
    "$FLOW_BIN/velt-publish" release --key "$FLOW_WORK/intruder/release.key" --from "$programs" \
        --to "$FLOW_RELEASE" --number 9 >"$FLOW_WORK/publish-intruder.log" 2>&1 \
        || flow_die "velt-publish release failed"
    flow_start_server
    flow_run_launcher
    expect_nothing_installed "서버 파일 목록의 서명이 올바르지 않아 프로그램을 내려받지 않습니다."
}

case_replayed_release() {
    set_up
    make_programs 2024.01
    publish 1
    cp -a "$FLOW_RELEASE" "$FLOW_WORK/release-1"
    make_programs 2024.03
    publish 2
    flow_start_server
    flow_run_launcher
    expect "release 2 installed" installed_from_release VeltLog.exe
    expect "release 2 remembered" equal "$(remembered_release)" 2
    flow_wait_runs "$FLOW_INSTALL" 6 20

    # The workstation goes back to its old programs and is offered release 1 again: a
    # validly signed list, newer than the installed files, but older than release 2.
    flow_cleanup
    rm -f "$FLOW_INSTALL/suite-runs.log"
    cp -a "$FLOW_WORK/before"/*.exe "$FLOW_INSTALL/"
    rm -rf "$FLOW_RELEASE"
    cp -a "$FLOW_WORK/release-1" "$FLOW_RELEASE"
    : >"$FLOW_SERVER_LOG"
    flow_start_server
    flow_run_launcher
    expect_nothing_installed \
        "서버 파일 목록이 이전 배포본(배포번호 1, 최근 배포번호 2)이어서 프로그램을 내려받지 않습니다."
    expect "release 2 still remembered" equal "$(remembered_release)" 2
}

# Rolling a bad release back: release 4 is installed, then a bad release 5 of newer
# programs; release 6 publishes release 4's programs again dated at publishing time
# (--date now), since launchers take only files newer than theirs. A workstation on
# release 5 and one that stayed on release 4 both end with release 4's bytes.
case_roll_back() {
    set_up
    make_programs 2024.04
    cp -a "$programs" "$FLOW_WORK/programs-4"
    publish 4
    flow_start_server
    flow_run_launcher
    expect "release 4 installed (exit status 0)" equal "$FLOW_STATUS" 0
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name of release 4 installed" installed_from_release "$name"
    done
    flow_wait_runs "$FLOW_INSTALL" 6 20
    mkdir -p "$FLOW_WORK/on-release-4"
    cp -a "$FLOW_INSTALL"/*.exe "$FLOW_WORK/on-release-4/"
    restart

    rm -rf "$programs"
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        flow_make_program "$name" "2024.05-bad-$name" "2024-04-10 08:00:00" "$programs"
    done
    publish 5
    flow_start_server
    flow_run_launcher
    expect "bad release 5 installed" installed_from_release VeltLog.exe
    expect "release 5 remembered" equal "$(remembered_release)" 5
    flow_wait_runs "$FLOW_INSTALL" 6 20
    restart

    "$FLOW_BIN/velt-publish" release --key "$FLOW_KEYS/release.key" --from "$FLOW_WORK/programs-4" \
        --to "$FLOW_RELEASE" --number 6 --date now >"$FLOW_WORK/publish-6.log" 2>&1 \
        || flow_die "velt-publish release 6 failed: $(cat "$FLOW_WORK/publish-6.log")"
    programs=$FLOW_WORK/programs-4
    flow_start_server
    flow_run_launcher
    expect "the workstation on release 5: exit status 0" equal "$FLOW_STATUS" 0
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name back at release 4's bytes" installed_from_release "$name"
    done
    expect "release 6 remembered" equal "$(remembered_release)" 6
    expect "release 4's programs started" started_with roll_back_version_of
    restart

    # The workstation that never took release 5 takes release 6 too, and keeps release 4's bytes.
    cp -a "$FLOW_WORK/on-release-4"/*.exe "$FLOW_INSTALL/"
    sed -i '/^last_release=/d' "$settings"
    printf '[security]\r\nlast_release=4\r\n' >"$state"
    expect "second workstation starts from release 4" equal "$(remembered_release)" 4
    flow_start_server
    flow_run_launcher
    expect "the workstation on release 4: exit status 0" equal "$FLOW_STATUS" 0
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name still release 4's bytes" installed_from_release "$name"
    done
    expect "release 6 remembered there too" equal "$(remembered_release)" 6
    expect "no archive or temporary file left" no_stray_files
}
roll_back_version_of() { echo "2024.04-$1"; }

# Ends the run's server and programs, for the next run of the launcher.
restart() {
    flow_cleanup
    rm -f "$FLOW_INSTALL/suite-runs.log"
    : >"$FLOW_SERVER_LOG"
}

case_expired_list() {
    command -v openssl >/dev/null || skip "the openssl command is not installed"
    set_up
    publish
    # The publisher's own list with its expiry moved into the past, signed again with
    # the publisher's key: only the expiry is wrong.
    perl -0777 -pi -e 's/(END\x1E\d+\x1E\x1E\x1E)[^\x1E]*/${1}2020-01-01 00:00:00/' \
        "$FLOW_RELEASE/release.grid"
    openssl pkeyutl -sign -rawin -inkey "$FLOW_KEYS/release.key" -in "$FLOW_RELEASE/release.grid" \
        -out "$FLOW_RELEASE/release.sig" || flow_die "openssl could not sign"
    flow_start_server
    flow_run_launcher
    expect_nothing_installed \
        "서버 파일 목록의 유효기간(2020-01-01 00:00:00)이 지나 프로그램을 내려받지 않습니다."
}

case_missing_signature() {
    set_up
    publish
    # A host serving the programs as a plain folder: its list carries no signature.
    rm -rf "$FLOW_RELEASE"
    cp -a "$programs" "$FLOW_RELEASE"
    flow_start_server
    flow_run_launcher
    expect_nothing_installed "서버 파일 목록에 서명이 없어 프로그램을 내려받지 않습니다."
}

case_no_key() {
    set_up
    publish
    # The launcher's settings without [security] (the last section): no key and no
    # allow_unsigned.
    sed -i '/^\[security\]/,$d' "$settings"
    expect "the key is gone" equal "$(security_value public_key)" ""
    flow_start_server
    flow_run_launcher
    expect_nothing_installed "배포 공개키가 설정되어 있지 않아 프로그램을 내려받지 않습니다."
}

# The administrator made the settings file immutable (to protect the public key): the
# release is installed and still remembered, in the launcher's state file.
case_settings_file_immutable() {
    set_up
    publish 3
    cp "$settings" "$FLOW_WORK/settings-before"
    chattr +i "$settings" 2>/dev/null || skip "chattr +i is not supported here"
    flow_start_server
    flow_run_launcher
    chattr -i "$settings"
    expect "exit status 0" equal "$FLOW_STATUS" 0
    expect "VeltLog.exe installed" installed_from_release VeltLog.exe
    expect "the settings file unchanged" cmp -s "$FLOW_WORK/settings-before" "$settings"
    expect "release 3 remembered in the state file" equal "$(security_value last_release "$state")" 3
    expect "no message box" eval '! logged "message: "'
}

# Neither file can take the release number (a folder stands where the state file
# goes): the checked files are installed, and the run reports the problem.
case_release_not_saved() {
    set_up
    publish 3
    mkdir -p "$state"
    flow_start_server
    flow_run_launcher
    expect "exit status 3 (problems reported)" equal "$FLOW_STATUS" 3
    expect "message box: release not saved" logged "message: 확인한 배포번호 3을(를) 저장하지 못했습니다."
    expect "VeltLog.exe installed" installed_from_release VeltLog.exe
    expect "the new programs started" started_with new_version_of
}

flow_case_run
