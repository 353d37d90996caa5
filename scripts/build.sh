#!/usr/bin/env bash
# Configures and builds everything into build/ (pages first, then the program and its tests).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${FARNOOK_BUILD_DIR:-$here/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFARNOOK_WERROR=ON
fi
cmake --build "$build" -j"$(nproc)"
