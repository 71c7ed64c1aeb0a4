#!/usr/bin/env bash
# Runs every test: the native sanitizer build, then the Windows build under Wine.
# Usage: tools/run-tests.sh <win32 build dir> <native build dir> [ctest arguments...]
set -uo pipefail
cd "$(dirname "$0")/.."
WIN=$1; NAT=$2; shift 2
. tools/wine-env.sh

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
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest "$NAT" -j"$(nproc)" "$@"
fi
if [ -d "$WIN" ]; then
  echo "== Windows build under Wine =="
  run_ctest "$WIN" "$@"
fi

echo "test executables: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
