# A workstation in a folder: a sandbox drive C: with the launcher's settings files and
# install folder, a release of the suite's programs, the update server on a loopback
# address, and a clean-up that ends every process started here. Sourced by the full-flow
# tests and by scripts/demo; all names start with flow_ (functions) or FLOW_ (state).
#
#   flow_init BIN_DIR WORK_DIR SERVER_ADDRESS   set the paths, nothing on disk yet
#   flow_layout_drive [OPTIONS]                 settings files and install folder
#   flow_make_program NAME VERSION DATE DIR     a stamped copy of velt-sample-program
#   flow_publish_release SOURCE_DIR             the release the server serves
#   flow_start_server / flow_stop_server
#   flow_run_launcher [--attended] [VAR=value]  VeltControl once; FLOW_STATUS, FLOW_LOG
#   flow_started_programs                       "NAME PID" per line of suite-runs.log
#   flow_cleanup                                ends every process of the sandbox

# The suite's programs as the launcher knows them. The first four are downloaded; the
# other three are only started, so they must already be in the install folder.
FLOW_UPDATED_PROGRAMS=(VeltAuct.exe VeltLog.exe QuilLup.exe Fennlog.exe)
FLOW_LOCAL_PROGRAMS=(VeltTrans.exe VeltReLog.exe VeltAuth.exe)
# Launch order for office code 5512, as the launcher names the files.
FLOW_LAUNCH_ORDER=(VeltAuct.exe VeltLog.exe Quillup.exe VeltTrans.exe VeltReLog.exe VeltAuth.exe)
FLOW_PORT=7777
FLOW_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

flow_init() {
    FLOW_BIN=$(cd "$1" && pwd)
    mkdir -p "$2"
    FLOW_WORK=$(cd "$2" && pwd)
    FLOW_ADDR=$3
    FLOW_ROOT=$FLOW_WORK/C                 # VELT_ROOT, the folder that stands for C:
    FLOW_KELM_BIN=$FLOW_ROOT/Kelm/bin      # C:\Kelm\bin
    FLOW_INSTALL=$FLOW_KELM_BIN/au         # C:\Kelm\bin\au
    FLOW_RELEASE=$FLOW_WORK/release
    FLOW_KEYS=$FLOW_WORK/keys
    FLOW_SERVER_LOG=$FLOW_WORK/server.log
    FLOW_SERVER_PID=
    FLOW_RUNS=0
}

flow_die() {
    echo "error: $*" >&2
    exit 1
}

# Signed releases need velt-publish; without it the server serves a plain folder and
# the launcher is told to accept an unsigned list. This is the one place that decides.
flow_signed_releases() {
    [ -x "$FLOW_BIN/velt-publish" ]
}

# This machine's address as the launcher computes it (host name, first IPv4 address).
flow_workstation_address() {
    "$FLOW_BIN/velt-workstation-address"
}

# Writes TEXT (UTF-8, lines separated by \n) as a Windows INI file: CR LF line ends and
# code page 949, as the workstation's own settings files are stored.
flow_write_ini() {
    local file=$1 text=$2
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$text" | sed 's/$/\r/' | iconv -f UTF-8 -t CP949 >"$file" \
        || flow_die "cannot write $file"
}

# flow_layout_drive [--office CODE] [--admit yes|no] [--no-install-folder]
#                   [--old "NAME ..."] [--old-version TEXT] [--old-date DATE]
# Lays out drive C:: kelm_ini.ini with profile 1, VeltControl.ini with the server's
# address for every profile and the admission of this workstation, ux.ini with the office
# code, and the install folder with the programs the launcher only starts plus older
# copies of the named downloaded programs. The [security] section is written by
# flow_publish_release.
flow_layout_drive() {
    local office=5512 admit=yes install=yes old="" old_version=2008.11.27-old
    local old_date="2008-11-27 09:00:00"
    while [ $# -gt 0 ]; do
        case $1 in
            --office) office=$2; shift 2 ;;
            --admit) admit=$2; shift 2 ;;
            --no-install-folder) install=no; shift ;;
            --old) old=$2; shift 2 ;;
            --old-version) old_version=$2; shift 2 ;;
            --old-date) old_date=$2; shift 2 ;;
            *) flow_die "flow_layout_drive: unknown option $1" ;;
        esac
    done
    local special=""
    if [ "$admit" = yes ]; then
        special=$(flow_workstation_address) || flow_die "this host name has no IPv4 address"
    fi
    mkdir -p "$FLOW_KELM_BIN"
    flow_write_ini "$FLOW_KELM_BIN/kelm_ini.ini" "[user_info]
connect_inf=1"
    flow_write_ini "$FLOW_KELM_BIN/VeltControl.ini" "[hosts]
profile1=$FLOW_ADDR
profile2=$FLOW_ADDR
profile3=$FLOW_ADDR

[admission]
special1=$special
special2="
    [ "$install" = yes ] || return 0
    mkdir -p "$FLOW_INSTALL"
    flow_write_ini "$FLOW_INSTALL/ux.ini" "[기본정보]
user_samuso_cd=$office"
    local name
    for name in "${FLOW_LOCAL_PROGRAMS[@]}"; do
        flow_make_program "$name" 2008.11.27-local "2008-11-27 09:00:00" "$FLOW_INSTALL"
    done
    for name in $old; do
        flow_make_program "$name" "$old_version" "$old_date" "$FLOW_INSTALL"
    done
}

# A copy of velt-sample-program (or of FLOW_SAMPLE_PROGRAM, the Windows one say) under
# NAME in DIR, carrying VERSION as its version text and DATE (local time) as its
# last-write time.
flow_make_program() {
    local name=$1 version=$2 date=$3 dir=$4
    mkdir -p "$dir"
    flow_stamp_version "${FLOW_SAMPLE_PROGRAM:-$FLOW_BIN/velt-sample-program}" "$dir/$name" "$version" \
        || flow_die "cannot make $dir/$name"
    chmod 755 "$dir/$name"
    touch -d "$date" "$dir/$name"
}

# Copies the sample program with VERSION as its version text; each version is stamped
# once per sandbox and copied from then on.
flow_stamp_version() {
    local from=$1 to=$2 version=$3
    local stamped=$FLOW_WORK/.stamped/$version
    if [ ! -f "$stamped" ]; then
        mkdir -p "$FLOW_WORK/.stamped"
        cp "$from" "$stamped.new" && "$FLOW_SOURCE/sample/stamp-version" "$stamped.new" "$version" \
            && mv "$stamped.new" "$stamped" || return 1
    fi
    cp "$stamped" "$to"
}

# flow_publish_release SOURCE_DIR [NUMBER] [TRUST]
# Makes the release the server is to serve from the program files in SOURCE_DIR and
# tells the launcher how to trust it. Signed: a key pair made once per sandbox, a
# release numbered NUMBER (default 1) with ready-made archives, and the public key in
# [security] public_key, unless TRUST is "unsigned": then the launcher gets no key and
# [security] allow_unsigned=1, and takes the list as it comes, as the first version did.
# Without velt-publish: the folder itself, and allow_unsigned=1.
flow_publish_release() {
    local source=$1 number=${2:-1} trust=${3:-key}
    local settings=$FLOW_KELM_BIN/VeltControl.ini
    if flow_signed_releases; then
        if [ ! -s "$FLOW_KEYS/release.pub" ]; then
            "$FLOW_BIN/velt-publish" keygen --out "$FLOW_KEYS" >"$FLOW_WORK/keygen.log" 2>&1 \
                || flow_die "velt-publish keygen failed: $(cat "$FLOW_WORK/keygen.log")"
        fi
        "$FLOW_BIN/velt-publish" release --key "$FLOW_KEYS/release.key" --from "$source" \
            --to "$FLOW_RELEASE" --number "$number" >"$FLOW_WORK/publish.log" 2>&1 \
            || flow_die "velt-publish release failed: $(cat "$FLOW_WORK/publish.log")"
        if [ "$trust" = unsigned ]; then
            flow_append_ini "$settings" "[security]
allow_unsigned=1"
        else
            flow_append_ini "$settings" "[security]
public_key=$(tr -d ' \r\n' <"$FLOW_KEYS/release.pub")"
        fi
    else
        rm -rf "$FLOW_RELEASE"
        cp -a "$source" "$FLOW_RELEASE"
        flow_append_ini "$settings" "[security]
allow_unsigned=1"
    fi
}

# Adds TEXT to an INI file unless its first line (the section) is there already.
flow_append_ini() {
    local file=$1 text=$2
    grep -qF "${text%%$'\n'*}" "$file" 2>/dev/null && return 0
    { printf '\r\n'; printf '%s\n' "$text" | sed 's/$/\r/' | iconv -f UTF-8 -t CP949; } >>"$file"
}

# Starts velt-update-server on FLOW_ADDR:7777 serving FLOW_RELEASE and waits until it
# takes connections. Another program already listening there is an error, so that the
# launcher is never pointed at a server that is not this one.
flow_start_server() {
    if flow_listening; then
        flow_die "$FLOW_ADDR:$FLOW_PORT is taken by another program"
    fi
    "$FLOW_BIN/velt-update-server" --listen "$FLOW_ADDR:$FLOW_PORT" --release "$FLOW_RELEASE" \
        >"$FLOW_SERVER_LOG" 2>&1 </dev/null &
    FLOW_SERVER_PID=$!
    local tries
    for tries in $(seq 100); do
        if ! kill -0 "$FLOW_SERVER_PID" 2>/dev/null; then
            FLOW_SERVER_PID=
            flow_die "velt-update-server did not start: $(cat "$FLOW_SERVER_LOG")"
        fi
        flow_listening && return 0
        sleep 0.05
    done
    flow_die "velt-update-server is not listening on $FLOW_ADDR:$FLOW_PORT"
}

flow_listening() {
    (exec 3<>"/dev/tcp/$FLOW_ADDR/$FLOW_PORT") 2>/dev/null
}

flow_stop_server() {
    [ -n "$FLOW_SERVER_PID" ] || return 0
    kill -TERM "$FLOW_SERVER_PID" 2>/dev/null
    wait "$FLOW_SERVER_PID" 2>/dev/null
    FLOW_SERVER_PID=
}

# Runs VeltControl once on the sandbox drive and waits for it to end; a launcher that
# hangs is ended after FLOW_LAUNCHER_TIMEOUT seconds (status 124). It runs unattended on
# the offscreen platform unless the first argument is --attended (a window on the
# display, message boxes wait for a person). Further VAR=value arguments go into its
# environment.
flow_run_launcher() {
    local mode=(VELT_UNATTENDED=1 QT_QPA_PLATFORM=offscreen)
    if [ "${1:-}" = --attended ]; then
        mode=()
        shift
    fi
    FLOW_RUNS=$((FLOW_RUNS + 1))
    FLOW_LOG=$FLOW_WORK/launcher-$FLOW_RUNS.log
    FLOW_STATUS=0
    env VELT_ROOT="$FLOW_ROOT" "${mode[@]}" "$@" \
        timeout -k 5 "${FLOW_LAUNCHER_TIMEOUT:-30}" "$FLOW_BIN/VeltControl" \
        >"$FLOW_LOG" 2>&1 </dev/null || FLOW_STATUS=$?
}

# The programs started in the install folder so far, one "NAME PID" line each, in the
# order of suite-runs.log.
flow_started_programs() {
    local log=$FLOW_INSTALL/suite-runs.log
    [ -f "$log" ] || return 0
    # Each line: NAME VERSION PID DATE TIME.
    awk 'NF >= 3 { print $1, $3 }' "$log"
}

# Waits until suite-runs.log in DIR has at least COUNT lines (started programs write
# theirs as they come up), at most SECONDS; true when they are there.
flow_wait_runs() {
    local dir=$1 count=$2 seconds=${3:-5} i
    for i in $(seq $((seconds * 20))); do
        [ -f "$dir/suite-runs.log" ] && [ "$(wc -l <"$dir/suite-runs.log")" -ge "$count" ] \
            && return 0
        sleep 0.05
    done
    return 1
}

# Ends the server and every process that runs in the sandbox: a program file of the
# sandbox (those the launcher started, those a test started), a launcher that is still
# running there, any server of the sandbox's release. A shell that merely sits in a
# sandbox folder is left alone.
# Safe to call more than once.
# Files in the install folder that are neither programs nor the launcher's own files:
# left-over archives and temporary files, hidden ones included. One name a line.
flow_stray_files() {
    local file
    for file in "$FLOW_INSTALL"/* "$FLOW_INSTALL"/.[!.]*; do
        [ -e "$file" ] || continue
        case $(basename "$file") in
            *.exe|ux.ini|tmax.env|suite-runs.log) ;;
            *) basename "$file" ;;
        esac
    done
}

flow_cleanup() {
    flow_stop_server
    [ -n "${FLOW_WORK:-}" ] || return 0
    local pid
    # One pass over /proc: the current directory and the executable of each process.
    for pid in $(find /proc/[0-9]*/cwd /proc/[0-9]*/exe -maxdepth 0 -printf '%h\t%f\t%l\n' \
                     2>/dev/null | awk -F'\t' -v work="$FLOW_WORK" -v launcher="$FLOW_BIN/VeltControl" '
        { pid = substr($1, 7); if ($2 == "cwd") cwd[pid] = $3; else exe[pid] = $3 }
        END {
            for (pid in cwd) {
                c = cwd[pid]; e = exe[pid]; sub(/ \(deleted\)$/, "", e)
                if ((c == work || index(c, work "/") == 1) &&
                    (index(e, work "/") == 1 || e == launcher)) print pid
            }
        }'); do
        [ "$pid" != "$$" ] && kill -KILL "$pid" 2>/dev/null
    done
    # A server of the sandbox's release that lost its keeper (a case that restarted it
    # and forgot it): found by its command line.
    local cmdline
    for cmdline in $(grep -lzxF -- "$FLOW_RELEASE" /proc/[0-9]*/cmdline 2>/dev/null); do
        pid=${cmdline#/proc/}
        pid=${pid%/cmdline}
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$FLOW_BIN/velt-update-server" ] \
            && kill -KILL "$pid" 2>/dev/null
    done
    return 0
}

# Local time of a file's last write as the launcher writes date-times: the date, and the
# time unless it is exactly midnight.
flow_date_text() {
    local text
    text=$(date -d "@$(stat -c %Y "$1")" '+%Y-%m-%d %H:%M:%S')
    echo "${text% 00:00:00}"
}
