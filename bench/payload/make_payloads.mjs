// Writes wire payloads of realistic well records (one Base64 line each) for both decoders to read.
// Usage: node make_payloads.mjs OUT_FILE PASSPHRASE [COUNT]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { encodePayload } from "../../tools/lib/payload.mjs";

const [out, passphrase, count = "500"] = process.argv.slice(2);
const history = join(mkdtempSync(join(tmpdir(), "farnook-bench-")), "history.jsonl");
const simulator = new URL("../../tools/rig-simulator/simulator.mjs", import.meta.url).pathname;
execFileSync("node", [simulator, "--offline", "--count", count, "--history-file", history], { stdio: "ignore" });

const lines = readFileSync(history, "utf8").trim().split("\n");
const payloads = lines.map((line) => {
  const record = JSON.parse(line);
  delete record.id;
  delete record.createdAt;
  return encodePayload({ action: "well_data", data: record }, passphrase).toString("base64");
});
writeFileSync(out, payloads.join("\n") + "\n");
const bytes = lines.reduce((n, l) => n + l.length, 0) / lines.length;
console.log(`${payloads.length} payloads, records of ${Math.round(bytes)} bytes of JSON on average`);
