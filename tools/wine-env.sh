# Sourced by the scripts that run Windows programs: one project-local Wine prefix, created once and
# reused, a display (Xvfb when there is none), and a wineserver that stays up across the run.
if bash tools/host-runs-i386.sh; then
  export WINEPREFIX="${WINEPREFIX:-$(pwd)/.wine}"
  export WINEARCH=win32
  MV_WINE=wine  # the loader to start a program with, also where a function will not do (timeout)
else
  # Only 64-bit code runs here: the 64-bit build's programs run with wine64 on a prefix of their own.
  export WINEPREFIX="${WINEPREFIX:-$(pwd)/.wine64}"
  export WINEARCH=win64
  export WINELOADER=/usr/lib/wine/wine64
  export WINESERVER=/usr/lib/wine/wineserver64
  MV_WINE=/usr/lib/wine/wine64
  wine() { /usr/lib/wine/wine64 "$@"; }
  wineboot() { /usr/lib/wine/wine64 wineboot "$@"; }
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompts to install Mono or Gecko while the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

mv_display_ok() { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }

# Starts a virtual display of this run's own on the first free number and sets DISPLAY to it; its
# process id is added to MV_XVFB_PIDS.
MV_XVFB_PIDS=
mv_start_xvfb() {
  local n pid
  for n in $(seq 100 199); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do mv_display_ok && break; sleep 0.1; done
    if mv_display_ok && kill -0 "$pid" 2>/dev/null; then MV_XVFB_PIDS="$MV_XVFB_PIDS $pid"; return 0; fi
    kill "$pid" 2>/dev/null
  done
  echo "Xvfb did not start" >&2
  return 1
}

if ! mv_display_ok; then
  # A virtual display of this run's own: windows of another run on a shared display would take the
  # focus and the pointer from under the tests.
  mv_start_xvfb || exit 1
fi

# Ends what this run started: the prefix's Wine processes and the virtual display, also when the run
# is interrupted.
mv_wine_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  local pid
  for pid in $MV_XVFB_PIDS; do kill "$pid" 2>/dev/null || true; done
  MV_XVFB_PIDS=
}
trap mv_wine_cleanup EXIT
trap 'mv_wine_cleanup; exit 130' INT TERM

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
# A program that crashes ends at once with its backtrace in the output: Wine's crash box would wait
# for a click that never comes, and the test run would sit until its timeout.
if ! grep -q '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 || true
fi
# Wine's own faces are not loaded from /usr/share/wine/fonts by this Wine: the ones the windows need go
# into the prefix's font folder, registered as Windows registers them. Marlett draws the title bar's
# buttons (without it they show as the letters "0 1 r").
mv_font_dir="$WINEPREFIX/drive_c/windows/Fonts"
for mv_font in "marlett.ttf:Marlett (TrueType)"; do
  mv_file=${mv_font%%:*}
  [ -f "/usr/share/wine/fonts/$mv_file" ] || continue
  [ -f "$mv_font_dir/$mv_file" ] && continue
  mkdir -p "$mv_font_dir" && cp "/usr/share/wine/fonts/$mv_file" "$mv_font_dir/" &&
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v "${mv_font#*:}" /d "$mv_file" /f \
      </dev/null >/dev/null 2>&1 || true
done
# Keep the server running between the test executables (and a while after the last one), and start
# Wine's own background processes now with no inherited output: started by a test executable under
# ctest, they would hold its output pipe open until they end.
# A server left from an earlier run may have its processes on a display that is gone: start afresh.
wineserver -k >/dev/null 2>&1 || true
wineserver -p300 </dev/null >/dev/null 2>&1 || true
wine wineboot </dev/null >/dev/null 2>&1 || true
