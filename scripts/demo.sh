#!/usr/bin/env bash
# Installs what is missing, builds what the demo needs (the program, the host generator and the host
# libraries; not the tests and benchmarks), creates the demo host if missing, and starts the program.
# The demo host lives in the user's data folder: ${XDG_DATA_HOME:-~/.local/share}/vaccinazioni-demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" vaccinazioni zt-hostgen zorpaapi expzorpa
build=${BUILD_DIR:-$root/build}
program="$build/bin/vaccinazioni"
hostgen="$build/bin/zt-hostgen"
for f in "$program" "$hostgen"; do
  if [ ! -x "$f" ]; then
    echo "demo: $f was not built" >&2
    exit 1
  fi
done

host="${XDG_DATA_HOME:-$HOME/.local/share}/vaccinazioni-demo"
if [ ! -f "$host/registry.reg" ]; then
  echo "Creating the demo host in $host ..."
  "$hostgen" "$host"
fi
export ZT_REGISTRY_FILE="$host/registry.reg"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the program needs a desktop session." >&2
  echo "demo: the demo host is ready in $host; start the program from a desktop with:" >&2
  echo "  ZT_REGISTRY_FILE=$ZT_REGISTRY_FILE $program" >&2
  exit 2
fi
echo "Sign in as \"demo\" with the password \"demo\"."
exec "$program"
