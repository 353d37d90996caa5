#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvane Farnook. Without a display it starts the browser
# backend and prints the address to open.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  args=(--backend browser "${args[@]}")
fi
exec "$here/build/farnook" "${args[@]}"
