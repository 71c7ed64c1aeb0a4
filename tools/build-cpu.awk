# Sums the CPU seconds that tools/cpu-launcher.sh logged ("user system output" a line) per target.
NF >= 3 && $1 ~ /^[0-9.]+$/ {
  cpu = $1 + $2
  target = $3
  if (match(target, /CMakeFiles\/[^\/]+\.dir\//)) {
    target = substr(target, RSTART + 11, RLENGTH - 16)
    compile += cpu
  } else {
    n = split(target, parts, "/"); target = parts[n]
    link += cpu
  }
  sum[target] += cpu; steps[target]++; total += cpu
}
END {
  printf "%-32s %9s %6s\n", "target", "CPU s", "steps"
  cmd = "sort -k2,2 -n -r"
  for (t in sum) printf "%-32s %9.1f %6d\n", t, sum[t], steps[t] | cmd
  close(cmd)
  printf "%-32s %9.1f\n  compiles %.1f s, links %.1f s\n", "total", total, compile, link
}
