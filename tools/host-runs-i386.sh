#!/usr/bin/env bash
# Exit 0 when this machine can run 32-bit x86 programs (and so 32-bit Wine). Some virtual machines run
# 64-bit code only: there the Windows tests run on the 64-bit build under wine64 instead.
[ -x /usr/lib/wine/wine ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1
