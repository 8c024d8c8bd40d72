#!/bin/sh
# Runs a Windows program under Wine in the prefix $WINEPREFIX (one per build folder),
# with Wine's own debug output off:  wine-run.sh PROGRAM.exe ARGS...
#   --start-session  makes the prefix when it is missing (wineboot) and starts a
#                    wineserver that stays until --stop-session, so that programs start
#                    in a fraction of a second instead of several seconds each
#   --stop-session   stops that wineserver and every program still running in the prefix
set -e
: "${WINEPREFIX:?WINEPREFIX names the build folder's Wine prefix}"
loader=${VELT_WINE_LOADER:-/usr/lib/wine/wine64}
server=$(dirname "$loader")/wineserver
export WINEPREFIX
export WINEDEBUG=-all
# No window of Wine's own: no Mono or Gecko installers, no crash dialog.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winedbg.exe="
# No display unless the caller names one (wine-gui-run.sh, for programs with windows).
unset WAYLAND_DISPLAY
if [ -n "${VELT_WINE_DISPLAY:-}" ]; then export DISPLAY="$VELT_WINE_DISPLAY"; else unset DISPLAY; fi

case "${1:-}" in
    --start-session)
        mkdir -p "$WINEPREFIX"
        # A server left over from an earlier run (and its programs) goes first: it may
        # be one that ends when idle.
        "$server" -k 2>/dev/null || true
        "$server" -w 2>/dev/null || true
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            # Its services outlive it: they get no pipe of ctest's to hold open.
            "$loader" wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1
            # The prefix is written when its server ends; Wine's own services may keep
            # it waiting, and are stopped after a minute.
            timeout 60 "$server" -w || "$server" -k
        fi
        "$server" -p </dev/null >/dev/null 2>&1
        # The first program of a session starts Wine's services, which stay and would
        # hold the standard streams of whatever started them: a program of nothing
        # starts them here, on none of ctest's pipes.
        "$loader" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
        exit 0 ;;
    --stop-session)
        "$server" -k 2>/dev/null || true
        exit 0 ;;
esac
exec "$loader" "$@"
