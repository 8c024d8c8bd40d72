#!/usr/bin/env bash
# Runs the window's desktop cases (WindowOnDesktop.*) on a real X server with a window
# manager: Xvfb on a display of its own and openbox, so the window gets a frame with a
# title bar as on a person's desktop.
#   window_desktop_test.sh WINDOW_TEST_PROGRAM [PICTURE.png]
# PICTURE.png: where a picture of the screen taken in the middle of a download goes.
# Exit status 0 passed, 1 failed, 77 skipped (no Xvfb or openbox).
set -uo pipefail
program=$1
picture=${2:-}
command -v Xvfb >/dev/null && command -v openbox >/dev/null || { echo "needs Xvfb and openbox" >&2; exit 77; }

work=$(mktemp -d)
xvfb_pid= openbox_pid=
cleanup() {
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The first free display from :90 on; Xvfb tells the number it took on a descriptor.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
# openbox is ready once it owns the window manager selection of screen 0.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done

status=0
env QT_QPA_PLATFORM=xcb ${picture:+VELT_MIDDOWNLOAD_PICTURE="$picture"} \
    "$program" --gtest_filter='WindowOnDesktop.*' >"$work/test.log" 2>&1 || status=$?
cat "$work/test.log"
# A case that skipped did not run on the desktop it was given.
if grep -q '^\[  SKIPPED \]\|^\[  PASSED  \] 0 tests' "$work/test.log"; then
    echo "the desktop cases did not run on the X server" >&2
    exit 1
fi
exit "$status"
