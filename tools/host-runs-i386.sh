#!/usr/bin/env bash
# Exit 0 when this machine can run 32-bit x86 programs (and so 32-bit Wine). Some virtual machines run
# 64-bit code only: there the Windows tests run on the 64-bit build under wine64 instead.
# MV_WIN64=1 takes that way on purpose (to check the 64-bit path on a machine that runs both).
case "${MV_WIN64:-}" in ""|0) ;; *) exit 1 ;; esac
[ -x /usr/lib/wine/wine ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1
