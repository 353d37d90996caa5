#!/usr/bin/env bash
# End-to-end latency benchmark of the live dashboard (bench/live/latency.mjs).
# Usage: bench/live/run.sh [BUILD_DIR] [--duration S] [--rate R] [--warmup S]
# Needs farnook in BUILD_DIR (default build/), the npm packages of ui/ and tools/ and Chromium.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$here/build"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build="$(cd "$1" && pwd)"
  shift
fi
[ -x "$build/farnook" ] || { echo "no farnook in $build: build first" >&2; exit 1; }
export FARNOOK_BINARY="$build/farnook"
exec node "$here/bench/live/latency.mjs" "$@"
