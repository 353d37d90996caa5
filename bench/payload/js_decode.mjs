// Decodes the payloads the usual JavaScript way (pako inflate, crypto-js AES, two JSON parses) for about
// SECONDS seconds on one thread and prints the rate. Usage: node js_decode.mjs PAYLOAD_FILE PASSPHRASE [SECONDS]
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
console.log(JSON.stringify({ decoder: "pako + crypto-js (Node)", messages: decoded, seconds: elapsed, rate: decoded / elapsed }));
