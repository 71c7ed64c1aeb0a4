# Sourced by the scripts that run Windows programs: one project-local Wine prefix, created once and
# reused, a display (Xvfb when there is none), and a wineserver that stays up across the run.
export WINEPREFIX="${WINEPREFIX:-$(pwd)/.wine}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompts to install Mono or Gecko while the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

mv_display_ok() { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }

if ! mv_display_ok; then
  # One shared virtual display for every test run on this machine; it stays up for the next run.
  export DISPLAY=:99
  if ! mv_display_ok; then
    rm -f /tmp/.X99-lock
    (Xvfb :99 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &)
    for _ in $(seq 1 50); do mv_display_ok && break; sleep 0.1; done
    mv_display_ok || { echo "Xvfb did not start" >&2; exit 1; }
  fi
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix $WINEPREFIX (once)..."
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# No window manager runs on the test display: windows left to one make Wine wait two seconds each
# time one is hidden, so Wine manages them itself.
if ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
fi
# Keep the server running between the test executables (and a while after the last one), and start
# Wine's own background processes now with no inherited output: started by a test executable under
# ctest, they would hold its output pipe open until they end.
wineserver -p300 </dev/null >/dev/null 2>&1 || true
wine wineboot </dev/null >/dev/null 2>&1 || true
