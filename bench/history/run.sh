#!/usr/bin/env bash
# History request benchmark: farnook against the Dexie baseline on the same 46,800 records, in one run.
# Needs a build with -DFARNOOK_BENCH=ON (farnook and farnook_history_fixture), the pages' and the tools'
# npm packages (scripts/install-deps.sh) and Chromium.  Usage: bench/history/run.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
records="${2:-46800}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/profile"
start=$(date +%s)
if ! "$build/farnook_history_fixture" "$work/profile" "$work/records.ndjson" "$records" >/dev/null 2>"$work/fixture.log"; then
  tail -n 5 "$work/fixture.log" >&2  # the recorder logs a line per record; the failure is last
  exit 1
fi
echo "fixture: $records records stored through the recorder in $(($(date +%s) - start)) s"
FARNOOK_BINARY="$build/farnook" node "$here/run.mjs" "$work/profile" "$work/records.ndjson"
