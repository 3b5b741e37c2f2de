#!/usr/bin/env bash
# Renders two summaries of vaccinations the way the program does (the suite's cases that check
# them) and turns their pages into PNG files to look at: a list form whose surname, first name,
# drug name and note fill their fields without a blank, and a counted form whose table runs over
# two pages. The pages go to build/pdf-pages/ (or the folder given as first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/pdf-pages}")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tst_summary_vaccinations
mkdir -p "$out"
rm -f "$out"/*.pdf "$out"/*.png
SUMMARY_PDF_COPIES="$out" QT_QPA_PLATFORM=offscreen \
  "$build/tests/tst_summary_vaccinations" longValuesWrapInsideTheirCells continuedTableRepeatsItsHeading
for pdf in "$out"/*.pdf; do
  pdftoppm -png -r 80 "$pdf" "${pdf%.pdf}"
done
ls -1 "$out"/*.png
