#!/usr/bin/env bash
# The installer under Wine: installs silently, runs the installed launcher, uninstalls
# silently, and checks that nothing of the package is left but the workstation's
# settings (and the suite's programs), which were never the package's.
#   installer_test.sh WINEPREFIX SETUP.exe RUNNER...
# RUNNER runs a Windows program in that prefix (cmake/wine-gui-run.sh with its env).
set -euo pipefail
prefix=$1 setup=$2
shift 2
runner=("$@")
drive=$prefix/drive_c
install_dir="$drive/Program Files/VeltControl"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/VeltControl.lnk"
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VeltControl'

fail() { echo "installer test: $*" >&2; exit 1; }
reg_has() { "${runner[@]}" reg query "$1" ${2:+/v "$2"} >/dev/null 2>&1; }

# The workstation's settings, there before the package and to stay after it.
mkdir -p "$drive/Kelm/bin/au"
printf '[user_info]\r\nconnect_inf=2\r\n' >"$drive/Kelm/bin/kelm_ini.ini"
printf 'suite program\n' >"$drive/Kelm/bin/au/VeltAuct.exe"

# Wine takes the host file by its drive Z: name.
"${runner[@]}" "Z:${setup//\//\\}" /S || fail "the silent install failed"
[ -f "$install_dir/VeltControl.exe" ] || fail "VeltControl.exe was not installed in $install_dir"
[ -f "$install_dir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
reg_has "$run_key" VeltControl || fail "no autostart entry"
"${runner[@]}" reg query "$run_key" /v VeltControl | grep -qi 'Program Files\\VeltControl\\VeltControl.exe' \
    || fail "the autostart entry does not name the installed program"
reg_has "$uninstall_key" || fail "no uninstall entry"

# The installed program runs.
version=$("${runner[@]}" "C:\\Program Files\\VeltControl\\VeltControl.exe" --version 2>/dev/null | tr -d '\r')
[[ $version == "VeltControl "* ]] || fail "the installed program did not run: '$version'"

# The uninstaller copies itself aside and returns at once; what it removes goes soon after.
"${runner[@]}" "C:\\Program Files\\VeltControl\\uninstall.exe" /S || fail "the silent uninstall failed"
for _ in $(seq 1 100); do
    [ -e "$install_dir" ] || break
    sleep 0.2
done
[ ! -e "$install_dir" ] || fail "$install_dir is still there: $(ls "$install_dir")"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
! reg_has "$run_key" VeltControl || fail "the autostart entry is still there"
! reg_has "$uninstall_key" || fail "the uninstall entry is still there"
grep -q 'connect_inf=2' "$drive/Kelm/bin/kelm_ini.ini" || fail "the settings were touched"
[ -f "$drive/Kelm/bin/au/VeltAuct.exe" ] || fail "the suite's programs were touched"
rm -rf "$drive/Kelm"
echo "installer test: installed, ran ($version), uninstalled; only the settings are left"
