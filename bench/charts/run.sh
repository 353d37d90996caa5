#!/usr/bin/env bash
# The chart drawing benchmark (bench/charts/run.mjs). Needs the npm packages of ui/ and Chromium.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
exec node "$here/bench/charts/run.mjs" "$@"
