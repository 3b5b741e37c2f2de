#!/usr/bin/env bash
# Builds, creates a small demo host in a temporary folder, signs in to it offscreen as the demo
# doctor and saves the main window as it opens into build/screenshot.png (or the path given as
# first argument). The same run checks that no component overlaps another and no caption is cut.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/screenshot.png}")
host=$(mktemp -d)
trap 'rm -rf "$host"' EXIT
"$build/bin/zt-hostgen" "$host" --patients 60 >/dev/null
ZT_SCREENSHOT="$out" ZT_SCREENSHOT_REGISTRY="$host/registry.reg" QT_QPA_PLATFORM=offscreen \
  "$build/tests/tst_mainwindow_layout"
echo "Saved $out"
