# Sourced by tools/run-bench.sh and tools/bench-aims.sh (from the top of the tree): the two builds a
# benchmark runs on, its time limit, the anchors (other programs' figures measured on the
# benchmark's own inputs) and the machine word of a Windows program.

BENCH_JOBS=${JOBS:-3}
# The command the anchors' script runs under: tools/bench-aims.sh pins it to the processor its own
# runs are pinned to (taskset -c N), so that both sides are timed alike.
BENCH_PIN=()
# A benchmark that hangs is ended after this many seconds (each run); one that crashes ends at once,
# its backtrace in the output (tools/wine-env.sh turns Wine's crash box off).
BENCH_LIMIT=${MV_BENCH_TIMEOUT:-600}
# Natively: optimised, without the sanitizers. On Windows: the shipped 32-bit build, or the 64-bit
# one where 32-bit code cannot run.
BENCH_NATIVE=build/bench-native
if bash tools/host-runs-i386.sh; then
  BENCH_WIN=build/win32 BENCH_TOOLCHAIN=cmake/mingw-i686.cmake
else
  BENCH_WIN=build/win64 BENCH_TOOLCHAIN=cmake/mingw-x86_64.cmake
fi

# bench_limited <name> <command...>: the command, ended when it runs past the limit.
bench_limited() {
  local name=$1 rc=0
  shift
  timeout -k 10 "$BENCH_LIMIT" "$@" || rc=$?
  [ "$rc" -eq 124 ] && echo "bench_$name did not end within $BENCH_LIMIT s: ended" >&2
  return "$rc"
}

# bench_build <name...>: the targets bench_<name> on both builds.
bench_build() {
  local targets=() name
  for name in "$@"; do targets+=("bench_$name"); done
  cmake -S . -B "$BENCH_NATIVE" -DMV_NATIVE=ON -DMV_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BENCH_NATIVE" -j "$BENCH_JOBS" --target "${targets[@]}" >/dev/null
  cmake -S . -B "$BENCH_WIN" -DCMAKE_TOOLCHAIN_FILE="$BENCH_TOOLCHAIN" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BENCH_WIN" -j "$BENCH_JOBS" --target "${targets[@]}" >/dev/null
}

# bench_inputs <name...>: the framework sheets of bench/anchors (its npm packages) that some benchmarks
# open (keystroke: Bulma), installed once under a lock file when node's npm is here; a benchmark
# that does not find them says so and leaves their figures out.
bench_inputs() {
  case " $* " in *" keystroke "*) ;; *) return 0;; esac
  [ -d bench/anchors/node_modules/bulma ] && return 0
  if ! command -v npm >/dev/null; then
    echo "== no npm here: the framework sheets of bench/anchors (Bulma) are not installed"
    return 0
  fi
  (cd bench/anchors && npm ci --no-audit --no-fund >/dev/null) || echo "== npm ci in bench/anchors failed: no framework sheets"
}

# bench_anchors <name>: measures the anchors of a benchmark that has any, on its own inputs and
# patterns, and leaves their figures in BENCH_ANCHORS ("key=value ...", as the benchmarks read
# MV_BENCH_ANCHORS); empty when none are measured.
bench_anchors() {
  local name=$1 anchors=build/bench-anchors/$1 src
  BENCH_ANCHORS=
  rm -rf "$anchors"
  mkdir -p "$anchors"
  src=$(sed -n "s/^mv_benchmark($name \([A-Za-z]*\.cpp\))$/\1/p" bench/CMakeLists.txt)
  if grep -q TAnchorJobs "bench/${src:-none}" 2>/dev/null; then
    bench_limited "$name" "$BENCH_NATIVE/bench/bench_$name" --anchor-jobs "$anchors" >/dev/null
  fi
  [ -s "$anchors/jobs.tsv" ] || return 0
  if ! command -v node >/dev/null; then
    echo "== no node here: the anchors (CodeMirror 6, V8) are not measured"
    return 0
  fi
  (cd bench/anchors && { [ -d node_modules ] || npm ci --no-audit --no-fund >/dev/null; })
  echo "== anchors, measured on the same inputs (node $(node --version)${BENCH_PIN[*]:+; ${BENCH_PIN[*]}})"
  "${BENCH_PIN[@]}" node bench/anchors/anchors.mjs "$anchors" >"$anchors/figures.txt"
  BENCH_ANCHORS="$(tr '\n' ' ' <"$anchors/figures.txt")"
}

# bench_pe_word <program.exe>: the machine word of a Windows program, from its PE header (014c i386,
# 8664 x86-64).
bench_pe_word() {
  local machine
  machine=$(od -An -tx2 -j $(( $(od -An -tu4 -j 60 -N4 "$1") + 4 )) -N2 "$1" | tr -d ' ')
  case $machine in 014c) echo 32-bit;; 8664) echo 64-bit;; *) echo "machine $machine";; esac
}
