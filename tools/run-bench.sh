#!/usr/bin/env bash
# Runs one benchmark twice in one go: natively (optimised, without the sanitizers) and the Windows
# build under Wine (the shipped 32-bit build, or the 64-bit one where 32-bit code cannot run).
# Usage: tools/run-bench.sh <name> (the target bench_<name> of bench/).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: tools/run-bench.sh <name>}
JOBS=${JOBS:-3}
# A benchmark that hangs is ended after this many seconds (each run); one that crashes ends at once,
# its backtrace in the output (tools/wine-env.sh turns Wine's crash box off).
LIMIT=${MV_BENCH_TIMEOUT:-600}
limited() {
  local rc=0
  timeout -k 10 "$LIMIT" "$@" || rc=$?
  [ "$rc" -eq 124 ] && echo "bench_$name did not end within $LIMIT s: ended" >&2
  return "$rc"
}
if bash tools/host-runs-i386.sh; then
  win=build/win32 toolchain=cmake/mingw-i686.cmake
else
  win=build/win64 toolchain=cmake/mingw-x86_64.cmake
fi
cmake -S . -B build/bench-native -DMV_NATIVE=ON -DMV_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench-native -j "$JOBS" --target "bench_$name" >/dev/null
cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$win" -j "$JOBS" --target "bench_$name" >/dev/null
echo "== native (optimised, no sanitizers)"
limited "build/bench-native/bench/bench_$name"
echo
echo "== Windows build ($win) under Wine"
. tools/wine-env.sh
limited $MV_WINE "$win/bench/bench_$name.exe"
