#!/usr/bin/env bash
# Compiler launcher of tools/build-cpu.sh: runs one compile or link and appends its CPU seconds (user,
# system) and its output file to $MV_CPU_LOG.
out=?
prev=
for a in "$@"; do
  [ "$prev" = -o ] && out=$a
  prev=$a
done
exec /usr/bin/time -a -o "$MV_CPU_LOG" -f "%U %S $out" "$@"
