#!/usr/bin/env bash
# Builds the Debian packages from a build tree's programs, unpacks them into a scratch
# root (dpkg-deb -x, no chroot) and checks what a Debian machine would get: the file
# lists, the control fields and dependencies, the maintainer scripts, the unit's
# settings, the desktop entries and icons, the manual pages, --help and --version; then
# runs the unpacked programs together: velt-publish makes a signed release, the server
# runs by its unit's command line, and the launcher updates a workstation from it.
#
#   package_test.sh --build-dir DIR --address 127.0.0.N
#
# Exit status 77 (skipped) where the packages cannot be built: dpkg's tools missing, or a
# build without the launcher.
set -uo pipefail

build=""
address=""
while [ $# -gt 0 ]; do
    case $1 in
        --build-dir) build=$2; shift 2 ;;
        --address) address=$2; shift 2 ;;
        *) echo "usage: package_test.sh --build-dir DIR --address 127.0.0.N" >&2; exit 2 ;;
    esac
done
[ -n "$build" ] && [ -n "$address" ] || { echo "usage: package_test.sh --build-dir DIR --address ADDR" >&2; exit 2; }

skip() {
    echo "SKIPPED: $*"
    exit 77
}

for tool in cpack dpkg-deb dpkg-shlibdeps readelf groff; do
    command -v "$tool" >/dev/null || skip "$tool is not installed: cannot build and check Debian packages here (apt-get install dpkg-dev binutils groff-base)"
done
[ -f "$build/CPackConfig.cmake" ] || skip "$build has no CPackConfig.cmake"
grep -Eq '^set\(CPACK_COMPONENTS_ALL "([^"]*;)?launcher[;"]' "$build/CPackConfig.cmake" \
    || skip "this build has no launcher (VELT_WITH_GUI=OFF): the packages are made from a full build"

# Everything here runs without a display.
unset DISPLAY WAYLAND_DISPLAY

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velt-package-test.XXXXXX")
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill -TERM "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, reports ok or FAIL
    local what=$1
    shift
    if "$@"; then
        echo "ok    $what"
    else
        echo "FAIL  $what"
        failures=$((failures + 1))
    fi
}

# --- build the packages -----------------------------------------------------------------
echo "building the packages from $build ..."
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL  cpack could not build the packages"
    exit 1
fi
launcher_deb=$work/out/veltcontrol_${version}-1_amd64.deb
server_deb=$work/out/velt-update-server_${version}-1_amd64.deb
arch=$(dpkg --print-architecture)
launcher_deb=${launcher_deb/_amd64/_$arch}
server_deb=${server_deb/_amd64/_$arch}
for deb in "$launcher_deb" "$server_deb"; do
    [ -f "$deb" ] || { ls "$work/out"; echo "FAIL  no package $deb"; exit 1; }
done

root=$work/root
for deb in "$launcher_deb" "$server_deb"; do
    dpkg-deb -x "$deb" "$root"
    name=$(dpkg-deb -f "$deb" Package)
    mkdir -p "$work/control/$name"
    dpkg-deb -e "$deb" "$work/control/$name"
done

# --- lintian: Debian's own checks of a package -------------------------------------------
if command -v lintian >/dev/null; then
    lintian_clean() {  # lintian_clean DEB: no error (warnings are shown, not failed)
        if ! lintian --fail-on error "$1" >"$work/lintian.out" 2>&1; then
            grep -v '^running with root privileges' "$work/lintian.out" | sed 's/^/      /'
            return 1
        fi
    }
    check "lintian finds no error in the launcher package" lintian_clean "$launcher_deb"
    check "lintian finds no error in the server package" lintian_clean "$server_deb"
else
    echo "skip  lintian is not installed (apt-get install lintian)"
fi

# --- control fields ---------------------------------------------------------------------
depends_on() {  # depends_on DEB PACKAGE...: every PACKAGE is in Depends
    local deps p
    deps=$(dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
    shift
    for p in "$@"; do
        grep -qx "$p" <<<"$deps" || { echo "      Depends has no $p: $deps" | tr '\n' ' '; echo; return 1; }
    done
}
depends_not_on() {  # depends_not_on DEB PATTERN: no dependency matches PATTERN
    ! dpkg-deb -f "$1" Depends | tr ',' '\n' | grep -q "$2"
}
field_is() {  # field_is DEB FIELD VALUE
    [ "$(dpkg-deb -f "$1" "$2")" = "$3" ] || { echo "      $2 is '$(dpkg-deb -f "$1" "$2")', not '$3'"; return 1; }
}
check "launcher package: name and version" \
    eval 'field_is "$launcher_deb" Package veltcontrol && field_is "$launcher_deb" Version "$version-1"'
check "server package: name and version" \
    eval 'field_is "$server_deb" Package velt-update-server && field_is "$server_deb" Version "$version-1"'
synopsis_is() {  # synopsis_is DEB TEXT: the first line of Description
    local first
    first=$(dpkg-deb -f "$1" Description | head -n 1)
    [ "$first" = "$2" ] || { echo "      synopsis '$first'"; return 1; }
}
check "each package's description starts with its own synopsis" eval '
    synopsis_is "$launcher_deb" "launcher and updater of a suite of client programs" &&
    synopsis_is "$server_deb" "update server for the VeltControl launchers, and velt-publish"'
check "launcher depends on Qt, zlib, OpenSSL and the Korean font" \
    depends_on "$launcher_deb" libqt6widgets6 libqt6gui6 libqt6core6 zlib1g libssl3 fonts-nanum libc6
check "server depends on zlib, OpenSSL and adduser, not on Qt" \
    eval 'depends_on "$server_deb" zlib1g libssl3 adduser libc6 && depends_not_on "$server_deb" qt6'

# --- files --------------------------------------------------------------------------------
files_of() {  # the regular files and links of a package, one path a line, sorted
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort
}
same_list() {  # same_list WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        diff <(echo "$2") <(echo "$3") | sed 's/^/      /'
        return 1
    fi
}
icon_sizes=(16 22 24 32 48 64 128 256)
expected_launcher=$(
    {
        printf '%s\n' /etc/xdg/autostart/veltcontrol.desktop /etc/velt/veltcontrol.conf \
            /usr/bin/VeltControl /usr/sbin/velt-workstation \
            /usr/share/applications/veltcontrol.desktop /usr/share/doc/veltcontrol/README.md \
            /usr/share/doc/veltcontrol/copyright /usr/share/doc/veltcontrol/changelog.Debian.gz \
            /usr/share/man/man1/VeltControl.1.gz /usr/share/man/man8/velt-workstation.8.gz
        for s in "${icon_sizes[@]}"; do echo "/usr/share/icons/hicolor/${s}x${s}/apps/veltcontrol.png"; done
    } | sort)
expected_server=$(printf '%s\n' /etc/velt/update-server.conf /usr/bin/velt-publish \
    /usr/bin/velt-update-server /usr/lib/systemd/system/velt-update-server.service \
    /usr/share/doc/velt-update-server/README.md /usr/share/doc/velt-update-server/copyright \
    /usr/share/doc/velt-update-server/changelog.Debian.gz /usr/share/man/man1/velt-publish.1.gz \
    /usr/share/man/man8/velt-update-server.8.gz | sort)
check "launcher package holds exactly its files (no sample program, no test programs)" \
    same_list launcher "$expected_launcher" "$(files_of "$launcher_deb")"
check "server package holds exactly its files" \
    same_list server "$expected_server" "$(files_of "$server_deb")"
check "server package makes the release folder" test -d "$root/var/lib/velt-update-server/release"
check "launcher package names the machine-wide drive C: and makes its folder" eval '
    [ "$(sed -n "s/^DRIVE_C=//p" "$root/etc/velt/veltcontrol.conf")" = /var/lib/veltcontrol/C ] &&
    test -d "$root/var/lib/veltcontrol"'

conffiles_are() {  # conffiles_are PACKAGE PATH...
    same_list conffiles "$(printf '%s\n' "${@:2}")" "$(cat "$work/control/$1/conffiles")"
}
check "configuration files are conffiles" eval '
    conffiles_are veltcontrol /etc/xdg/autostart/veltcontrol.desktop /etc/velt/veltcontrol.conf &&
    conffiles_are velt-update-server /etc/velt/update-server.conf'
scripts_ok() {
    local s f
    for s in postinst prerm postrm; do
        f=$work/control/velt-update-server/$s
        [ -x "$f" ] && sh -n "$f" || { echo "      $s"; return 1; }
    done
}
check "server maintainer scripts are executable and valid sh" scripts_ok
makes_user() {  # the adduser command, its continued lines joined
    tr '\n' ' ' <"$work/control/velt-update-server/postinst" | sed 's/\\ */ /g' |
        grep -q 'adduser --system [^;]* velt-update '
}
check "postinst makes the system user velt-update" makes_user

# Nothing installed looks into the build tree: no library search path of its own.
no_runpath() {
    local program
    for program in "$@"; do
        if readelf -d "$program" | grep -Eq 'RPATH|RUNPATH'; then
            echo "      $program: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
            return 1
        fi
    done
}
programs=(VeltControl velt-update-server velt-publish)
check "installed programs carry no RPATH or RUNPATH" \
    no_runpath "${programs[@]/#/$root/usr/bin/}" "$root/usr/sbin/velt-workstation"

# --- --help, --version, manual pages --------------------------------------------------------
# The launcher answers before it would need a display: no platform plugin is to be had.
answers() {  # answers PROGRAM [DIR]: --version names it and the version; --help shows usage
    local out path=$root/usr/${2:-bin}/$1
    out=$(QT_QPA_PLATFORM=none "$path" --version 2>&1) || { echo "      $1 --version failed: $out"; return 1; }
    [ "$out" = "$1 $version" ] || { echo "      $1 --version: '$out'"; return 1; }
    out=$(QT_QPA_PLATFORM=none "$path" --help 2>&1) || { echo "      $1 --help failed"; return 1; }
    grep -q "usage:" <<<"$out" || { echo "      $1 --help: no usage"; return 1; }
}
for program in "${programs[@]}"; do
    check "$program --help and --version" answers "$program"
done
check "velt-workstation --help and --version" answers velt-workstation sbin
check "VeltControl refuses an unknown argument (status 2)" \
    eval '"$root/usr/bin/VeltControl" --frobnicate >/dev/null 2>&1; [ $? -eq 2 ]'

man_page_ok() {  # man_page_ok FILE NAME: renders without warnings and names the version
    local warnings
    warnings=$(zcat "$1" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || { echo "      $warnings"; return 1; }
    zcat "$1" | grep -q "^\.TH $2 .*$version" || { echo "      $1: no .TH with $version"; return 1; }
}
check "manual pages render cleanly" eval '
    man_page_ok "$root/usr/share/man/man1/VeltControl.1.gz" VELTCONTROL &&
    man_page_ok "$root/usr/share/man/man8/velt-workstation.8.gz" VELT-WORKSTATION &&
    man_page_ok "$root/usr/share/man/man8/velt-update-server.8.gz" VELT-UPDATE-SERVER &&
    man_page_ok "$root/usr/share/man/man1/velt-publish.1.gz" VELT-PUBLISH'

# --- desktop entries and icons ---------------------------------------------------------------
entry_value() {  # entry_value FILE KEY: the value in [Desktop Entry]
    awk -F= -v key="$2" '/^\[/ { group = $0 } group == "[Desktop Entry]" && $1 == key {
        sub(/^[^=]*=/, ""); print; exit }' "$1"
}
desktop_entry_ok() {  # desktop_entry_ok FILE: valid, starts the installed launcher
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$1" | sed 's/^/      /' | grep . && return 1
    fi
    [ "$(entry_value "$1" Type)" = Application ] || return 1
    local exec
    exec=$(entry_value "$1" Exec)
    [ "$exec" = VeltControl ] || { echo "      Exec=$exec"; return 1; }
    [ -x "$root/usr/bin/$exec" ] || return 1
    [ "$(entry_value "$1" Icon)" = veltcontrol ] || return 1
    [ "$(entry_value "$1" Hidden)" != true ] || return 1
}
check "desktop entry" desktop_entry_ok "$root/usr/share/applications/veltcontrol.desktop"
check "autostart entry" eval 'desktop_entry_ok "$root/etc/xdg/autostart/veltcontrol.desktop" &&
    [ "$(entry_value "$root/etc/xdg/autostart/veltcontrol.desktop" X-GNOME-Autostart-enabled)" != false ]'

png_size() {  # png_size FILE: "WIDTHxHEIGHT" from the IHDR chunk
    local bytes
    bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')
    read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
    echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}
icons_ok() {
    local s file
    for s in "${icon_sizes[@]}"; do
        file=$root/usr/share/icons/hicolor/${s}x${s}/apps/veltcontrol.png
        [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] \
            || { echo "      $file is not a PNG"; return 1; }
        [ "$(png_size "$file")" = "${s}x${s}" ] || { echo "      $file is $(png_size "$file")"; return 1; }
    done
}
check "icons are PNGs of their theme size" icons_ok

# --- the unit and its configuration ----------------------------------------------------------
unit=$root/usr/lib/systemd/system/velt-update-server.service
conf=$root/etc/velt/update-server.conf
unit_value() {  # unit_value KEY: the last value of KEY (later settings win)
    sed -n "s/^$1=//p" "$unit" | tail -n 1
}
conf_value() {
    sed -n "s/^$1=//p" "$conf" | tail -n 1
}
unit_settings_ok() {
    local key expected actual bad=0
    while IFS='|' read -r key expected; do
        actual=$(unit_value "$key")
        if [ "$actual" != "$expected" ]; then
            echo "      $key='$actual', wanted '$expected'"
            bad=1
        fi
    done <<'EOF'
Type|exec
User|velt-update
Group|velt-update
ExecStart|/usr/bin/velt-update-server --config /etc/velt/update-server.conf --state /var/lib/velt-update-server/state/workstations
StateDirectory|velt-update-server/state
ExecReload|/bin/kill -HUP $MAINPID
Restart|on-failure
NoNewPrivileges|yes
CapabilityBoundingSet|
AmbientCapabilities|
ProtectSystem|strict
ProtectHome|yes
PrivateTmp|yes
PrivateDevices|yes
PrivateUsers|yes
RestrictAddressFamilies|AF_INET AF_INET6
WantedBy|multi-user.target
EOF
    return $bad
}
check "unit: own user, configuration file, restart on failure, read-only rights" unit_settings_ok
check "unit's program and configuration file are in the packages" eval '
    [ -x "$root$(unit_value ExecStart | cut -d" " -f1)" ] && [ -f "$root$(unit_value ExecStart | cut -d" " -f3)" ]'
check "configuration names the packaged release folder and a listen address" eval '
    [ "$(conf_value RELEASE_DIR)" = /var/lib/velt-update-server/release ] &&
    [[ "$(conf_value LISTEN)" =~ ^[0-9.]+:7777$ ]]'
if command -v systemd-analyze >/dev/null; then
    # Both work offline, without a running systemd.
    unit_parses() {
        local complaints
        complaints=$(systemd-analyze verify --man=no "$unit" 2>&1 |
            grep -Ei "unknown|failed to parse|invalid|ignoring")
        [ -z "$complaints" ] || { echo "      $complaints"; return 1; }
    }
    check "systemd parses every line of the unit" unit_parses
    # systemd's own measure of what the service could still do: 0 confined, 10 not at all.
    unit_confined() {
        systemd-analyze security --offline=true --no-pager --threshold=20 "$unit" >"$work/security.txt" 2>&1 ||
            { grep -E "✗|exposure" "$work/security.txt" | sed 's/^/      /'; return 1; }
    }
    check "unit's exposure level is at most 2.0" unit_confined
fi

# --- the unpacked programs at work -------------------------------------------------------------
# A signed release of one program, made by the installed velt-publish.
mkdir -p "$work/programs" "$work/keys"
head -c 300000 /dev/urandom >"$work/programs/VeltLog.exe"
release=$work/release
publish_ok() {
    "$root/usr/bin/velt-publish" keygen --out "$work/keys" >"$work/publish.out" 2>&1 &&
        "$root/usr/bin/velt-publish" release --key "$work/keys/release.key" \
            --from "$work/programs" --to "$release" --number 1 >>"$work/publish.out" 2>&1 ||
        { sed 's/^/      /' "$work/publish.out"; return 1; }
}
check "velt-publish makes a key pair and a signed release" publish_ok

# The server by the unit's command line, its configuration file replaced by the test's
# own (its folder and address), its standard error standing in for the journal's stream.
server_log=$work/server.log
: >"$server_log"
printf 'RELEASE_DIR=%s\nLISTEN=%s:7777\n' "$release" "$address" >"$work/update-server.conf"
command_line=$(unit_value ExecStart)
command_line=${command_line//\/etc\/velt\/update-server.conf/$work/update-server.conf}
command_line=${command_line//\/var\/lib\/velt-update-server\/state\/workstations/$work/workstations}
read -r -a server_argv <<<"$command_line"
server_argv[0]=$root${server_argv[0]}
JOURNAL_STREAM=$(stat -c '%d:%i' "$server_log") "${server_argv[@]}" 2>>"$server_log" </dev/null &
server_pid=$!
listening=no
for _ in $(seq 400); do  # up to 20 s on a busy machine
    kill -0 "$server_pid" 2>/dev/null || break
    if (exec 3<>"/dev/tcp/$address/7777") 2>/dev/null; then listening=yes; break; fi
    sleep 0.05
done
check "server starts by the unit's command line" [ "$listening" = yes ]
if [ "$listening" != yes ]; then sed 's/^/      /' "$server_log"; fi

# A workstation nobody has laid out: the launcher's error names the missing folder and
# the command that lays it out.
drive=$work/C
run_launcher() {  # run_launcher LOG: the installed launcher, unattended, on $drive
    (cd "$work" && env VELT_ROOT="$drive" VELT_UNATTENDED=1 \
        QT_QPA_PLATFORM=offscreen timeout -k 5 60 "$root/usr/bin/VeltControl" \
        >"$1" 2>&1 </dev/null)
}
bare_workstation_ok() {
    mkdir -p "$drive"
    run_launcher "$work/bare.log"
    local status=$?
    if [ "$status" -eq 1 ] && grep -q "install folder C:\\\\Kelm\\\\bin\\\\au ($drive/Kelm/bin/au) does not exist: .*velt-workstation" "$work/bare.log"; then
        return 0
    fi
    echo "      status $status"
    sed 's/^/      launcher: /' "$work/bare.log"
    return 1
}
check "launcher on a bare drive names the missing folder and velt-workstation" bare_workstation_ok

# The workstation laid out by the installed velt-workstation: the settings files
# (CP949, CR LF) and an empty install folder.
lay_out_ok() {
    "$root/usr/sbin/velt-workstation" --drive "$drive" --office 5512 --host "$address" \
        --public-key "$work/keys/release.pub" >"$work/layout.out" 2>&1 &&
        [ "$(iconv -f CP949 -t UTF-8 "$drive/Kelm/bin/au/ux.ini")" = "$(printf '[기본정보]\r\nuser_samuso_cd=5512\r')" ] ||
        { sed 's/^/      /' "$work/layout.out"; return 1; }
}
check "velt-workstation lays out the workstation" lay_out_ok

if [ "$listening" = yes ]; then
    status=0
    run_launcher "$work/launcher.log" || status=$?
    check "installed launcher runs to its end (status 0)" [ "$status" -eq 0 ]
    check "the run's log is also in C:\\Kelm\\log\\VeltControl.log" \
        grep -q "run: done; closing" "$drive/Kelm/log/VeltControl.log"
    check "installed launcher installed the published program" \
        cmp -s "$work/programs/VeltLog.exe" "$drive/Kelm/bin/au/VeltLog.exe"
    if [ "$status" -ne 0 ] || ! cmp -s "$work/programs/VeltLog.exe" "$drive/Kelm/bin/au/VeltLog.exe"; then
        sed 's/^/      launcher: /' "$work/launcher.log"
    fi
fi
if [ -n "$server_pid" ] && [ "$listening" = yes ]; then
    # What the unit's ExecReload sends: the server reads its settings again and goes on.
    kill -HUP "$server_pid"
    reloaded=no
    for _ in $(seq 200); do
        grep -q "SIGHUP: settings read again" "$server_log" && { reloaded=yes; break; }
        sleep 0.05
    done
    check "server reads its settings again on SIGHUP (systemctl reload) and goes on" \
        eval '[ "$reloaded" = yes ] && kill -0 "$server_pid"'
fi
if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_status=$?
    server_pid=""
    check "server stops cleanly on SIGTERM, as systemd stops it" [ "$server_status" -eq 0 ]
fi

# Which workstation runs which release: the launcher's run is in the server's records.
if [ "$listening" = yes ]; then
    status_ok() {
        "$root/usr/bin/velt-update-server" status --state "$work/workstations" >"$work/status.out" 2>&1 &&
            grep -Eq "^[0-9.]+ +[0-9.]+ .* 1 +VeltLog.exe.zip " "$work/status.out" &&
            "$root/usr/bin/velt-update-server" status --state "$work/workstations" --json |
            grep -q '"release": "1", "downloads": \[{"file": "VeltLog.exe.zip"' ||
            { sed 's/^/      /' "$work/status.out"; return 1; }
    }
    check "velt-update-server status shows the launcher's release and download" status_ok
fi

# Under the journal each line starts with its priority and carries no time of its own.
journal_lines_ok() {
    if grep -q '^<6>velt-update-server: serving ' "$server_log" &&
        grep -Eq "^<6>[0-9.]+:[0-9]+ OMAN0307R6 \[" "$server_log" &&
        grep -Eq "^<6>[0-9.]+:[0-9]+ OMAN0307R5 \[" "$server_log" &&
        ! grep -Eq -v '^<[0-7]>' "$server_log"; then
        return 0
    fi
    sed 's/^/      server: /' "$server_log"
    return 1
}
check "server log lines under the journal: priority first, no time stamp" journal_lines_ok

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all package checks passed"
