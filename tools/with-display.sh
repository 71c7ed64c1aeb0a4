#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's prefix and a display.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/wine-env.sh
wine "$@"
