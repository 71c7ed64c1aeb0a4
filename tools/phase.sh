# Sourced by the build and test scripts: prints how long each phase took, in wall-clock time and in
# CPU time (user and system) of the processes it waited for, so that anyone can see where a run's
# time goes. A phase also says when it begins, so that no long step is silent. Each end line is also
# appended to $MV_PHASE_LOG when that is set.
#   phase_begin "name"; ...; phase_end
phase_cpu() {  # CPU seconds of this shell's finished children (times must run in this shell itself)
  local f
  f=$(mktemp)
  times > "$f"
  tail -n 1 "$f" | awk '{ s = 0; for (i = 1; i <= NF; i++) { split($i, a, "m"); s += a[1] * 60 + a[2] } printf "%.1f\n", s }'
  rm -f "$f"
}
phase_begin() {
  MV_PHASE_NAME=$1
  # Said as the phase starts, so that a long step (a first configure, a package install) is never silent.
  echo "-- phase $MV_PHASE_NAME: begins at $(date +%H:%M:%S)"
  MV_PHASE_START=$(date +%s.%N)
  phase_cpu > "${TMPDIR:-/tmp}/mv-phase-$$"
  MV_PHASE_CPU0=$(cat "${TMPDIR:-/tmp}/mv-phase-$$")
}
phase_end() {
  local line c1
  phase_cpu > "${TMPDIR:-/tmp}/mv-phase-$$"
  c1=$(cat "${TMPDIR:-/tmp}/mv-phase-$$"); rm -f "${TMPDIR:-/tmp}/mv-phase-$$"
  line=$(awk -v n="$MV_PHASE_NAME" -v s="$MV_PHASE_START" -v e="$(date +%s.%N)" -v c0="$MV_PHASE_CPU0" \
             -v c1="$c1" 'BEGIN { printf "-- phase %s: %.0f s wall, %.0f s CPU\n", n, e - s, c1 - c0 }')
  echo "$line"
  [ -n "${MV_PHASE_LOG:-}" ] && echo "$line" >> "$MV_PHASE_LOG"
  return 0
}
