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

# A display answers when its X server takes a client (xdpyinfo) or its Wayland socket is there.
display_answers() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    case "$WAYLAND_DISPLAY" in
      /*) socket=$WAYLAND_DISPLAY ;;
      *) socket=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY ;;
    esac
    [ -S "$socket" ] && return 0
  fi
  return 1
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the program needs a desktop session." >&2
  no_display=1
elif ! display_answers; then
  echo "demo: the display does not answer (DISPLAY=${DISPLAY:-}, WAYLAND_DISPLAY=${WAYLAND_DISPLAY:-}); the program needs a desktop session." >&2
  no_display=1
fi
if [ -n "${no_display:-}" ]; then
  echo "demo: the demo host is ready in $host; start the program from a desktop with:" >&2
  echo "  ZT_REGISTRY_FILE=$ZT_REGISTRY_FILE $program" >&2
  exit 2
fi
echo "Sign in as \"demo\" with the password \"demo\"."
exec "$program"
