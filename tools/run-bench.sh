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
# The anchors (other programs' figures) measured here on the benchmark's own inputs and patterns.
anchors=build/bench-anchors/$name
rm -rf "$anchors"; mkdir -p "$anchors"
src=$(sed -n "s/^mv_benchmark($name \([A-Za-z]*\.cpp\))$/\1/p" bench/CMakeLists.txt)
if grep -q TAnchorJobs "bench/${src:-none}" 2>/dev/null; then
  limited "build/bench-native/bench/bench_$name" --anchor-jobs "$anchors" >/dev/null
fi
if [ -s "$anchors/jobs.tsv" ] && ! command -v node >/dev/null; then
  echo "== no node here: the anchors (CodeMirror 6, V8) are not measured"
elif [ -s "$anchors/jobs.tsv" ]; then
  (cd bench/anchors && { [ -d node_modules ] || npm ci --no-audit --no-fund >/dev/null; })
  echo "== anchors, measured on the same inputs (node $(node --version))"
  node bench/anchors/anchors.mjs "$anchors" >"$anchors/figures.txt"
  export MV_BENCH_ANCHORS="$(tr '\n' ' ' <"$anchors/figures.txt")"
  echo
fi
echo "== native (optimised, no sanitizers; $(getconf LONG_BIT)-bit)"
limited "build/bench-native/bench/bench_$name"
echo
# The machine word of the Windows program measured, from its PE header: 014c i386, 8664 x86-64.
machine=$(od -An -tx2 -j $(( $(od -An -tu4 -j 60 -N4 "$win/bench/bench_$name.exe") + 4 )) -N2 "$win/bench/bench_$name.exe" | tr -d ' ')
case $machine in 014c) word=32-bit;; 8664) word=64-bit;; *) word="machine $machine";; esac
echo "== Windows build ($win, $word) under Wine"
. tools/wine-env.sh
limited $MV_WINE "$win/bench/bench_$name.exe"
