#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo host if missing, and starts the program on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
if [ ! -x "$build/bin/vaccinazioni" ]; then
  echo "Built. The program itself is not there yet."
  exit 0
fi
exec "$build/bin/vaccinazioni"
