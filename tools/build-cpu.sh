#!/usr/bin/env bash
# Builds one of make's builds afresh in a folder of its own and reports the CPU time of every compile
# and link, summed per target, so that the next growth of the build is seen.
# Usage: tools/build-cpu.sh win32|win64|native [cmake build arguments, e.g. --target mvlite2]
# Set MV_UNITY=OFF to measure the build one source a unit; JOBS sets the parallel jobs (default: cores).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: tools/build-cpu.sh win32|win64|native [build arguments]}; shift
case $kind in
  win32)  args=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  win64)  args=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
                "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG") ;;
  native) args=(-DMV_NATIVE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  *) echo "unknown build: $kind" >&2; exit 2 ;;
esac
dir=build/cpu-$kind
rm -rf "$dir"
export MV_CPU_LOG=$PWD/$dir.cpu.log
rm -f "$MV_CPU_LOG"
launcher=$PWD/tools/cpu-launcher.sh
cmake -S . -B "$dir" -G Ninja "${args[@]}" -DMV_UNITY="${MV_UNITY:-ON}" \
      -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" >/dev/null
start=$(date +%s)
cmake --build "$dir" -j "${JOBS:-$(nproc)}" "$@" >/dev/null
echo "build $kind: $(( $(date +%s) - start )) s wall"
awk -f tools/build-cpu.awk "$MV_CPU_LOG"
