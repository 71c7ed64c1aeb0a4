#!/usr/bin/env bash
# Runs a Windows test program under Wine (the emulator ctest starts the Windows tests with).
# Usage: tools/wine-run.sh 32|64 program [arguments...]
# Under tools/run-tests.sh the Windows tests run side by side, each on a slot of its own: a Wine prefix,
# a wineserver and a virtual display that no other test uses at the same time (a test that sends the
# system's mouse and keys needs the display's foreground to itself). The slot is held for as long as the
# program runs.
bits=$1; shift
if [ -n "${MV_WINE_SLOTS:-}" ]; then
  while :; do
    for env in "$MV_WINE_SLOTS"/*.env; do
      exec 9>"$env.lock"
      if flock -n 9; then
        . "$env"
        break 2
      fi
      exec 9>&-
    done
    sleep 0.2
  done
fi
if [ "$bits" = 64 ]; then
  export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
  /usr/lib/wine/wine64 "$@"
else
  wine "$@"
fi
