// Decodes the payloads the usual JavaScript way (pako inflate, crypto-js AES, two JSON parses) for about
// SECONDS seconds on one thread and prints the rate; then, for as long again, times the second parse alone
// (what a page does with the text the engine's feed worker hands it) as `page_parse_rate`.
// Usage: node js_decode.mjs PAYLOAD_FILE PASSPHRASE [SECONDS]
import { readFileSync } from "node:fs";
import pako from "pako";
import CryptoJS from "crypto-js";

const [file, passphrase, seconds = "3"] = process.argv.slice(2);
const payloads = readFileSync(file, "utf8").trim().split("\n").map((l) => Buffer.from(l, "base64"));

function decode(payload) {
  const salted = pako.inflate(payload, { to: "string" });
  const text = CryptoJS.AES.decrypt(salted, passphrase).toString(CryptoJS.enc.Utf8);
  return JSON.parse(JSON.parse(text));
}

let decoded = 0;
const start = process.hrtime.bigint();
const limit = start + BigInt(Number(seconds) * 1e9);
while (process.hrtime.bigint() < limit) {
  for (const p of payloads) if (decode(p).action === "well_data") decoded++;
}
const elapsed = Number(process.hrtime.bigint() - start) / 1e9;

const texts = payloads.map((p) => {
  const salted = pako.inflate(p, { to: "string" });
  return JSON.parse(CryptoJS.AES.decrypt(salted, passphrase).toString(CryptoJS.enc.Utf8));
});
let parsed = 0;
const parseStart = process.hrtime.bigint();
const parseLimit = parseStart + BigInt(Number(seconds) * 1e9);
while (process.hrtime.bigint() < parseLimit) {
  for (const t of texts) if (JSON.parse(t).action === "well_data") parsed++;
}
const parseElapsed = Number(process.hrtime.bigint() - parseStart) / 1e9;
console.log(
  JSON.stringify({
    decoder: "pako + crypto-js (Node)",
    messages: decoded,
    seconds: elapsed,
    rate: decoded / elapsed,
    page_parse_rate: parsed / parseElapsed,
  }),
);
