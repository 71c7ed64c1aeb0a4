#!/usr/bin/env bash
# Every speed aim of the benchmarks, over several processes: each benchmark that prints aims (the
# lines "aim  ..." of bench/BenchAim.h) runs MV_BENCH_RUNS times (3) natively and as many times on
# the Windows build under Wine (the shipped 32-bit one where 32-bit code runs), each process pinned
# to the processor MV_BENCH_CPU (1). The anchors (other programs' figures, as tools/run-bench.sh
# measures them) are measured again right before each run, pinned to the same processor: on a shared
# machine their figures move with its load as ours do, so each run's ratios are to figures taken
# beside it. The table gives, for each aim and build,
# the lowest, middle and highest figure of the runs, and whether the middle one meets the aim; with
# the load average before and after, and the machine word of each build.
# Usage: tools/bench-aims.sh [name...]   (default: every benchmark that prints an aim)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/bench-lib.sh
runs=${MV_BENCH_RUNS:-3}
cpu=${MV_BENCH_CPU:-1}
case $runs in '' | *[!0-9]* | 0) echo "MV_BENCH_RUNS must be a number of runs, 1 or more (not \"$runs\")" >&2; exit 2;; esac
if ! taskset -c "$cpu" true 2>/dev/null; then
  echo "MV_BENCH_CPU=$cpu: no such processor here (this machine has $(nproc))" >&2
  exit 2
fi

BENCH_PIN=(taskset -c "$cpu")

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in $(grep -l -E '(PrintAim|AimLine)\(' bench/*.cpp); do
    # Both kinds: mv_benchmark(name Source.cpp) and mv_window_benchmark(name Source.cpp [libraries]).
    name=$(sed -n "s/^mv_\(window_\)\{0,1\}benchmark(\([A-Za-z0-9_]*\) $(basename "$src")[ )].*$/\2/p" bench/CMakeLists.txt)
    [ -n "$name" ] && names+=("$name")
  done
fi
[ ${#names[@]} -gt 0 ] || { echo "no benchmark prints an aim" >&2; exit 2; }

out=build/bench-aims
rm -rf "$out"
mkdir -p "$out"
echo "== building ${names[*]} (natively and $BENCH_WIN)"
bench_build "${names[@]}"
bench_inputs "${names[@]}"
. tools/wine-env.sh

nativeWord="$(getconf LONG_BIT)-bit"
winWord=$(bench_pe_word "$BENCH_WIN/bench/bench_${names[0]}.exe")
case $winWord in 32-bit) winBuild=i686;; 64-bit) winBuild=x86-64;; *) winBuild=windows;; esac
loadBefore=$(cut -d' ' -f1-3 /proc/loadavg)

# One run of one build, the anchors measured just before it: its aim lines into the table's input,
# its whole output kept beside it (the anchors' in NAME.BUILD.RUN.anchors.txt). A run that fails is
# noted in place of its figures.
runOne() {
  local name=$1 build=$2 run=$3 log rc=0
  shift 3
  log=$out/$name.$build.$run.txt
  bench_anchors "$name" >"$out/$name.$build.$run.anchors.txt" 2>&1
  MV_BENCH_ANCHORS="$BENCH_ANCHORS" bench_limited "$name" taskset -c "$cpu" "$@" >"$log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "   run $run ($build) failed with status $rc: see $log"
    printf '%s\t%s\t%s\tFAILED\t%s\n' "$name" "$build" "$run" "$rc" >>"$out/aims.tsv"
  fi
  grep '^aim  ' "$log" | sed "s/^/$name\t$build\t$run\t/" >>"$out/aims.tsv" || true
}

: >"$out/aims.tsv"
for name in "${names[@]}"; do
  echo "== $name (load $(cut -d' ' -f1-3 /proc/loadavg))"
  # The builds take turns, so that a busy spell of the machine falls on both.
  for run in $(seq 1 "$runs"); do
    runOne "$name" native "$run" "$BENCH_NATIVE/bench/bench_$name"
    runOne "$name" "$winBuild" "$run" $MV_WINE "$BENCH_WIN/bench/bench_$name.exe"
  done
done
loadAfter=$(cut -d' ' -f1-3 /proc/loadavg)

echo
echo "== aims over $runs processes per build, each pinned to processor $cpu (outputs in $out)"
echo "load average (1, 5, 15 min) before: $loadBefore   after: $loadAfter   ($(nproc) processors)"
echo "builds: native $nativeWord ($BENCH_NATIVE); $winBuild $winWord ($BENCH_WIN, under Wine)"
echo "each run is judged against its own aim (an anchor's aim from the anchors measured right before it): min, median"
echo "and max are our figures over the runs and aim the median of the runs' aims; the verdict is on x, the median of"
echo "the runs' ratios to their own aims (met when 1 or more), with the lowest and highest of those ratios beside it:"
echo "where the anchors moved between runs, the median figure and the median aim need not give the verdict by themselves"
echo
awk -F'\t' -v runs="$runs" '
  function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
  # The figures (what: val, ratio or goal) of one aim in s, lowest first (a handful: an insertion
  # sort will do); their count.
  function sorted(key, what,   n, i, j, v) {
    n = count[key]
    for (i = 1; i <= n; i++) s[i] = what == "ratio" ? ratio[key, i] : what == "goal" ? goal[key, i] : val[key, i]
    for (i = 2; i <= n; i++) { v = s[i]; for (j = i - 1; j >= 1 && s[j] > v; j--) s[j + 1] = s[j]; s[j + 1] = v }
    return n
  }
  function median(n) { return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2 }
  $4 == "FAILED" { failed[$1 "\t" $2] = failed[$1 "\t" $2] " " $3 "(" $5 ")"; next }
  {
    # aim  <figure> <value> <unit>  aim >= <aim> <unit>  met|MISSED  x<ratio>  [vs ...] [notes]
    line = substr($4, 6)
    at = index(line, "  aim >= "); sense = ">="
    if (!at) { at = index(line, "  aim <= "); sense = "<=" }
    if (!at) next
    head = trim(substr(line, 1, at - 1)); tail = substr(line, at + 9)
    n = split(head, w, " ")
    unit = w[n]; value = w[n - 1]
    figure = trim(substr(head, 1, length(head) - length(unit)))
    figure = trim(substr(figure, 1, length(figure) - length(value)))
    split(tail, t, " ")
    key = $1 "\t" $2 "\t" figure
    if (!(key in count)) {
      order[++keys] = key; count[key] = 0
      how[key] = sense; unitOf[key] = unit; note[key] = ""
    }
    i = ++count[key]
    val[key, i] = value + 0; goal[key, i] = t[1] + 0
    ratio[key, i] = sense == ">=" ? (goal[key, i] > 0 ? val[key, i] / goal[key, i] : 0) : (val[key, i] > 0 ? goal[key, i] / val[key, i] : 0)
    if (tail ~ /DIFFER/) note[key] = note[key] " (a run says: differ)"
  }
  END {
    printf "%-66s %-7s %10s %10s %10s %-5s %11s  %s\n", "benchmark: aim", "build", "min", "median", "max", "unit", "aim", "verdict"
    for (k = 1; k <= keys; k++) {
      key = order[k]; split(key, p, "\t")
      n = sorted(key, "goal"); aimMedian = median(n)
      n = sorted(key, "ratio"); x = median(n); xLo = s[1]; xHi = s[n]
      n = sorted(key, "val"); lo = s[1]; mid = median(n); hi = s[n]
      runsNote = n < runs ? sprintf(" (%d of %d runs)", n, runs) : ""
      verdict = x >= 1 ? "met" : "MISSED"
      printf "%-66s %-7s %10.2f %10.2f %10.2f %-5s %3s %7.2f  %-6s x%.2f (runs x%.2f-x%.2f)%s%s\n", p[1] ": " p[3], p[2], lo,
             mid, hi, unitOf[key], how[key], aimMedian, verdict, x, xLo, xHi, runsNote, note[key]
    }
    for (f in failed) { split(f, p, "\t"); printf "%s (%s): failed runs:%s\n", p[1], p[2], failed[f] }
  }' "$out/aims.tsv" | tee "$out/table.txt"
