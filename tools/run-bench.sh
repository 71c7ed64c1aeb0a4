#!/usr/bin/env bash
# Runs one benchmark twice in one go: natively (optimised, without the sanitizers) and the Windows
# build under Wine (the shipped 32-bit build, or the 64-bit one where 32-bit code cannot run).
# Usage: tools/run-bench.sh <name> (the target bench_<name> of bench/).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: tools/run-bench.sh <name>}
. tools/bench-lib.sh
bench_build "$name"
bench_inputs "$name"
# The anchors (other programs' figures) measured here on the benchmark's own inputs and patterns.
bench_anchors "$name"
if [ -n "$BENCH_ANCHORS" ]; then
  export MV_BENCH_ANCHORS="$BENCH_ANCHORS"
  echo
fi
echo "== native (optimised, no sanitizers; $(getconf LONG_BIT)-bit)"
bench_limited "$name" "$BENCH_NATIVE/bench/bench_$name"
echo
echo "== Windows build ($BENCH_WIN, $(bench_pe_word "$BENCH_WIN/bench/bench_$name.exe")) under Wine"
. tools/wine-env.sh
bench_limited "$name" $MV_WINE "$BENCH_WIN/bench/bench_$name.exe"
