#!/usr/bin/env bash
# Fuzzes every target of a fuzz build (or the named ones) for FUZZ_SECONDS each, FUZZ_JOBS at a time.
# Usage: tools/fuzz.sh <fuzz build dir> [target...]
#
# Each target starts from its seeds (tests/fuzz/corpus/<t>) and its kept failures
# (tests/fuzz/regressions/<t>); what it learns goes to <build>/corpus/<t>, never into the tree. A
# failing input is left in <build>/artifacts/<t>/: mend the fault, then keep the input in
# tests/fuzz/regressions/<t>/ so that make test replays it from then on.
set -uo pipefail
cd "$(dirname "$0")/.."
B=$1; shift
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${FUZZ_JOBS:-1}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

run_one() {
  local t=$1 b=$2 secs=$3
  local exe="$b/tests/fuzz/fuzz_$t"
  if [ ! -x "$exe" ]; then echo "$t: no such fuzz target"; return 1; fi
  mkdir -p "$b/corpus/$t" "$b/artifacts/$t" "$b/logs"
  local seeds=()
  for d in "tests/fuzz/corpus/$t" "tests/fuzz/regressions/$t"; do [ -d "$d" ] && seeds+=("$d"); done
  local dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=("-dict=tests/fuzz/$t.dict")
  "$exe" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$b/artifacts/$t/" "${dict[@]}" "$b/corpus/$t" "${seeds[@]}" >"$b/logs/$t.log" 2>&1
  local rc=$?
  local runs
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$b/logs/$t.log" | grep -Eo '[0-9]+$')
  if [ $rc -eq 0 ]; then
    echo "$t: ok (${runs:-?} runs in ${secs}s)"
  else
    echo "$t: FAILED, see $b/logs/$t.log"
    ls "$b/artifacts/$t"/* 2>/dev/null | sed 's/^/    /'
  fi
  return $rc
}
export -f run_one

printf '%s\n' "${targets[@]}" |
  xargs -P "$JOBS" -I{} bash -c 'run_one "$1" "$2" "$3"' _ {} "$B" "$SECONDS_EACH"
rc=$?
[ $rc -eq 0 ] && echo "fuzzing: every target ran clean" || echo "fuzzing: failures found"
exit $rc
