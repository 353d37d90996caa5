#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvane Farnook with the loopback demo: a test broker, the
# realtime and local data service stand-ins and a simulated rig publishing live (tools/demo/demo.mjs,
# which prints what to type on the welcome screen). Without a display it starts the browser backend and
# prints the address to open. Options are passed on to farnook.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  args=(--backend browser "${args[@]}")
fi
exec node "$here/tools/demo/demo.mjs" --farnook "$here/build/farnook" -- "${args[@]}"
