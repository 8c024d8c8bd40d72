#!/bin/sh
# Runs a Windows program that opens windows under Wine: as wine-run.sh, in a prefix of
# its own ($WINEPREFIX), whose session has a virtual X server (Xvfb) for its display.
# Wine creates no window without a display, and the display of a session is the one
# its first program found, so windowed programs do not share the console programs'
# session.
#   --start-session  starts Xvfb on a free display and the Wine session on it
#   --stop-session   stops the session and the X server
set -e
: "${WINEPREFIX:?WINEPREFIX names the build folder's Wine prefix for windows}"
here=$(dirname "$0")
state="$WINEPREFIX.xvfb"

stop_xvfb() {
    if [ -f "$state" ]; then
        kill "$(cut -d' ' -f1 "$state")" 2>/dev/null || true
        rm -f "$state"
    fi
}

case "${1:-}" in
    --start-session)
        stop_xvfb
        display=
        for n in $(seq 60 99); do
            if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
        done
        [ -n "$display" ] || { echo "wine-gui-run: no free X display" >&2; exit 1; }
        Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
        echo "$! $display" >"$state"
        for _ in $(seq 1 50); do
            [ -e "/tmp/.X11-unix/X${display#:}" ] && break
            sleep 0.1
        done
        VELT_WINE_DISPLAY=$display exec "$here/wine-run.sh" --start-session ;;
    --stop-session)
        "$here/wine-run.sh" --stop-session || true
        stop_xvfb
        exit 0 ;;
esac
[ -f "$state" ] || { echo "wine-gui-run: no session (run --start-session first)" >&2; exit 1; }
VELT_WINE_DISPLAY=$(cut -d' ' -f2 "$state") exec "$here/wine-run.sh" "$@"
