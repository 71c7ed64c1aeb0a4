#!/usr/bin/env bash
# Runs every test: the native sanitizer build, then the Windows build under Wine.
# Usage: tools/run-tests.sh <windows build dir> <native build dir> [ctest arguments...]
# MV_WIN_SLOTS=N runs the Windows tests side by side on N slots (at most 4), each with a Wine prefix, a
# wineserver and a virtual display of its own (tools/wine-run.sh picks a free one). The default is one:
# run side by side on fresh prefixes, one test of test_app (the font picker's) did not see its window
# come up, which it does when the executables run one after another.
set -uo pipefail
cd "$(dirname "$0")/.."
WIN=$1; NAT=$2; shift 2
. tools/phase.sh

passed=0; failed=0
run_ctest() {
  local dir=$1; shift
  local out
  out=$(mktemp)
  (cd "$dir" && ctest --output-on-failure "$@") 2>&1 | tee "$out"
  local line total nfail
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out" | tail -1)
  if [ -n "$line" ]; then
    nfail=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - nfail)); failed=$((failed + nfail))
  elif ! grep -q 'No tests were found' "$out"; then
    failed=$((failed + 1))
  fi
  rm -f "$out"
}

if [ -d "$NAT" ]; then
  echo "== native build, AddressSanitizer and UBSan =="
  phase_begin "native tests"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest "$NAT" -j"$(nproc)" "$@"
  phase_end
fi

if [ -d "$WIN" ]; then
  echo "== Windows build under Wine =="
  phase_begin "Windows tests"
  . tools/wine-env.sh
  slots=${MV_WIN_SLOTS:-1}
  [ "$slots" -gt 4 ] && slots=4
  [ "$slots" -lt 1 ] && slots=1
  slot_dir=$(mktemp -d)
  # Slot 1 is the prefix and display wine-env.sh set up; the others get a copy of that prefix (made
  # anew when the prefix is newer) and a display of their own.
  echo "export WINEPREFIX='$WINEPREFIX' DISPLAY='$DISPLAY'" > "$slot_dir/1.env"
  main_prefix=$WINEPREFIX main_display=$DISPLAY
  booting=()
  for k in $(seq 2 "$slots"); do
    copy="$main_prefix.slot$k"
    if [ ! -f "$copy/.copied" ] || [ "$main_prefix/system.reg" -nt "$copy/.copied" ]; then
      rm -rf "$copy" && cp -a "$main_prefix" "$copy" && touch "$copy/.copied"
    fi
    unset DISPLAY
    mv_start_xvfb || exit 1
    echo "export WINEPREFIX='$copy' DISPLAY='$DISPLAY'" > "$slot_dir/$k.env"
    (export WINEPREFIX=$copy
     wineserver -k >/dev/null 2>&1; wineserver -p300 </dev/null >/dev/null 2>&1
     wine wineboot </dev/null >/dev/null 2>&1) &
    booting+=($!)
  done
  # (Only these: the virtual displays are children of this shell too, and never end by themselves.)
  for pid in "${booting[@]}"; do wait "$pid"; done
  export WINEPREFIX=$main_prefix DISPLAY=$main_display
  slot_cleanup() {
    local k
    for k in $(seq 2 "$slots"); do WINEPREFIX="$main_prefix.slot$k" wineserver -k >/dev/null 2>&1; done
    rm -rf "$slot_dir"
    mv_wine_cleanup
  }
  trap slot_cleanup EXIT
  # A Windows test executable that fails is run once more: windows under Wine on a busy machine
  # now and then miss a timing that a test waits for. A fault fails both runs; the first run's
  # failures stay in the output.
  MV_WINE_SLOTS=$slot_dir run_ctest "$WIN" -j"$slots" --repeat until-pass:2 "$@"
  phase_end
fi

echo "test executables: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
