#!/usr/bin/env bash
# Payload decoding: the feed worker's own message path (up to the frame for the page), plus the page's
# JSON.parse of the message timed in Node, against the usual JavaScript way, on the same payloads, in one run.
# Needs a build with -DFARNOOK_BENCH=ON (target farnook_payload_bench) and `npm ci` in bench/payload.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build-bench}"
work="$(mktemp -d)"
pass="bench-passphrase-not-secret"
[ -d "$here/node_modules" ] || (cd "$here" && npm ci --no-audit --no-fund >/dev/null)
node "$here/make_payloads.mjs" "$work/payloads.txt" "$pass" 500
cpp=$("$build/farnook_payload_bench" "$work/payloads.txt" "$pass" 3)
js=$(cd "$here" && node js_decode.mjs "$work/payloads.txt" "$pass" 3)
node -e '
const [cpp, js] = process.argv.slice(1).map((t) => JSON.parse(t));
const row = (r) => `${r.decoder.padEnd(32)} ${Math.round(r.rate).toString().padStart(8)} messages/s`;
// One message costs the engine path and then the page parse.
const both = { decoder: "feed worker path + page parse", rate: 1 / (1 / cpp.rate + 1 / js.page_parse_rate) };
console.log(row(cpp));
console.log(row({ decoder: "page JSON.parse (Node)", rate: js.page_parse_rate }));
console.log(row(both));
console.log(row(js));
console.log(`ratio (path + page parse vs JavaScript): ${(both.rate / js.rate).toFixed(1)} x`);' "$cpp" "$js"
rm -rf "$work"
