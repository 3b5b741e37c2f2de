#!/usr/bin/env bash
# Builds what it needs, creates a small demo host in a temporary folder, signs in to it offscreen as
# the demo doctor and saves the main window as it opens into build/screenshot.png (or the path given
# as first argument), then after an extraction of the vaccinations into build/screenshot-estrazione.png
# (or the second argument). The same run checks that no component overlaps another and no caption is
# cut.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" tst_mainwindow_layout zt-hostgen zorpaapi expzorpa
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/screenshot.png}")
extracted=$(realpath -m "${2:-$build/screenshot-estrazione.png}")
host=$(mktemp -d)
trap 'rm -rf "$host"' EXIT
"$build/bin/zt-hostgen" "$host" --patients 60 >/dev/null
ZT_SCREENSHOT="$out" ZT_SCREENSHOT_EXTRACTION="$extracted" ZT_SCREENSHOT_REGISTRY="$host/registry.reg" \
  QT_QPA_PLATFORM=offscreen "$build/tests/tst_mainwindow_layout"
echo "Saved $out and $extracted"
