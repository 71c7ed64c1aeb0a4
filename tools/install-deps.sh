#!/usr/bin/env bash
# Installs what building and testing need, each package only when it is absent.
set -euo pipefail

. "$(dirname "$0")/apt-lib.sh"

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $APT_SUDO dpkg --add-architecture i386
fi

# The 64-bit compilers and wine64 serve machines that cannot run 32-bit code: there the Windows tests
# run on a 64-bit build. clang and its runtime libraries (libFuzzer) build the fuzz targets; fp-utils
# brings chmcmd, which compiles the help file; unrtf reads the editor's RTF export back in its tests.
# fonts-liberation gives Wine the metrics of Arial, Times New Roman and Courier New that the program's
# dialogs and the window tests are laid out for (with DejaVu alone, text runs wider and layouts differ);
# fonts-wine holds Wine's own faces (the title-bar buttons' Marlett among them). Ninja runs the builds.
install_missing g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 \
         mingw-w64-i686-dev wine wine32:i386 xvfb cmake make g++ googletest x11-utils \
         g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
         mingw-w64-x86-64-dev mingw-w64-tools wine64 clang libclang-rt-dev fp-utils unrtf \
         fonts-liberation fonts-wine ninja-build
