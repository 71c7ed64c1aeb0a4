#!/usr/bin/env bash
# Runs a 64-bit Windows program with wine64 alone (no 32-bit Wine needed), on the project's 64-bit prefix.
export WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
exec /usr/lib/wine/wine64 "$@"
