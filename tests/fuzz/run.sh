#!/usr/bin/env bash
# Builds the payload codec's fuzz target with clang (libFuzzer, address and undefined-behaviour sanitizers)
# and runs it for a short fixed time from a few real payloads made by openssl. Exit code 0: no finding.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$src/build/fuzz}"
seconds="${FUZZ_SECONDS:-20}"
mkdir -p "$out/corpus"

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src/src" "$src/tests/fuzz/payload_codec_fuzz.cpp" "$src/src/feed/payload_codec.cpp" "$src/src/common/json_text.cpp" \
  "$src/src/common/js_number.cpp" \
  -lboost_json -lcrypto -lz -o "$out/payload_codec_fuzz"

# Seeds: real payloads as a rig sends them (JSON string of the message, encrypted, Base64, zlib).
seed=0
for message in '{"action":"well_data","data":{"well_id":"W-1","measured_depth":1234.5}}' '{"action":"wits_connected"}' '[]'; do
  seed=$((seed + 1))
  printf '%s' "$message" | python3 -c 'import json,sys; sys.stdout.write(json.dumps(sys.stdin.read()))' |
    openssl enc -aes-256-cbc -md md5 -salt -a -A -pass pass:fuzz-passphrase 2>/dev/null |
    python3 -c 'import sys,zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))' >"$out/corpus/seed$seed"
done

# And plaintexts, for the first parse's own path.
printf '%s' '"{\"action\":\"well_data\",\"data\":{\"c\":\"a\\nb\"}}"' >"$out/corpus/plain1"
printf '%s' '"\u00e9 \" \/ \t"' >"$out/corpus/plain2"
printf '%s' '[0e999,{"a":-0E400},1e999]' >"$out/corpus/plain3"

"$out/payload_codec_fuzz" -artifact_prefix="$out/" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$out/corpus" 2>"$out/fuzz.log" || {
  tail -40 "$out/fuzz.log"
  exit 1
}
grep -E '^stat::number_of_executed_units|Done' "$out/fuzz.log" | tail -2
