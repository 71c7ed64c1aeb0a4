#!/usr/bin/env bash
# make check-export: the editor's HTML and RTF export of a sample sheet as other programs show them,
# for a person to compare by eye with the editor's own picture. Builds the exporter on the Windows
# build the tests use, runs it under Wine, turns the RTF into a PDF with LibreOffice and then into a
# PNG with pdftoppm, and takes a picture of the HTML with Chromium. LibreOffice, Chromium and
# pdftoppm are installed when missing (Debian packages). Not part of `make test`.
# Usage: tools/check-export.sh <windows build dir> <toolchain file> <output dir> [jobs] [sheet.css]
set -euo pipefail
cd "$(dirname "$0")/.."
WINBUILD=$1; TOOLCHAIN=$2; OUT=$3; JOBS=${4:-2}; SHEET=${5:-tests/fixtures/export/sample.css}

. tools/apt-lib.sh
install_missing libreoffice-writer-nogui chromium poppler-utils fonts-liberation python3

cmake -S . -B "$WINBUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$WINBUILD" -j "$JOBS" --target export_sample

rm -rf "$OUT"
mkdir -p "$OUT"
(
  . tools/wine-env.sh
  # Relative paths: Wine maps the working folder, so the program reads and writes them as they are.
  wine "$WINBUILD/tools/export-check/export_sample.exe" "$SHEET" "$OUT" </dev/null
)

# LibreOffice keeps its profile in a folder of this run, so a running office of someone else's is
# left alone.
PROFILE=$(mktemp -d)
trap 'rm -rf "$PROFILE"' EXIT
soffice -env:UserInstallation="file://$PROFILE" --headless --convert-to pdf --outdir "$OUT" "$OUT/sheet.rtf" >/dev/null
pdftoppm -png -r 96 "$OUT/sheet.pdf" "$OUT/rtf-page"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$PROFILE/chromium" \
  --window-size=1000,800 --screenshot="$(pwd)/$OUT/html.png" "file://$(pwd)/$OUT/sheet.html" 2>/dev/null
python3 tools/bmp2png.py "$OUT/editor.bmp" "$OUT/editor.png"

echo "Compare by eye:"
ls -1 "$OUT"/*.png
