// History request for 13 hours of 1-second records, down-sampling on, timed in headless Chromium:
// - farnook: from the page's request to its history worker until the columns are in the page (SQLite, the
//   bridge's binary column frame, typed arrays);
// - baseline: the same records in the page's IndexedDB, read with a Dexie range query and turned into 196
//   arrays of point objects, as a page-side history worker on the web engine's database would do.
// Usage: FARNOOK_BINARY=build/farnook node run.mjs PROFILE RECORDS.ndjson (run.sh prepares both).
import { createReadStream, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { startFarnook } from "../../tests/e2e/farnook.mjs";
import { hostBundle } from "../../tests/e2e/hostPage.mjs";
import { launchBareChromium } from "./bareChromium.mjs";

const [profile, recordsFile] = process.argv.slice(2);
const RUNS = Number(process.env.RUNS ?? 5);
const BASELINE_RUNS = Number(process.env.BASELINE_RUNS ?? 3);
const toolsDir = fileURLToPath(new URL("../../tools/package.json", import.meta.url));
const dexiePath = createRequire(toolsDir).resolve("dexie"); // the UMD build: globalThis.Dexie

// The arrays built from another field than their name says; every other `<field>_array` reads `<field>`.
const RENAMED = {
  hole_depth_array: "measured_depth",
  mud_temperature_out_sensor_one_array: "mud_temperature_out_sensor_1",
  mud_temperature_out_sensor_two_array: "mud_temperature_out_sensor_2",
  total_gas_sensor_one_array: "total_gas_sensor_1",
  total_gas_sensor_two_array: "total_gas_sensor_2",
  torque_force_top_drive_array: "top_drive_torque_force",
  torque_force_rotary_table_array: "rotary_torque_force",
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// In the page: one request through the host module; then every column read as doubles (each is made on
// first read), then every array as points.
async function farnookRequest(req) {
  const t0 = performance.now();
  const set = await globalThis.farnookHost.fetchHistory(req);
  const ms = performance.now() - t0;
  const t1 = performance.now();
  for (const name of set.names) void set.column(name);
  const columnsMs = performance.now() - t1;
  const t2 = performance.now();
  for (const name of set.names) void set[name]; // for panels that take points
  const pointsMs = performance.now() - t2;
  const hook = set.column("hook_load_array").reduce((a, b) => a + b, 0);
  return { ms, columnsMs, pointsMs, rows: set.length, names: [...set.names], hook };
}

// In the page: the baseline, a Dexie range query on `timestamp` and the 196 arrays of points.
async function baselineRequest({ req, arrays }) {
  const t0 = performance.now();
  const lo = new Date(req.min).toISOString();
  const hi = new Date(req.max).toISOString();
  const rows = await globalThis.benchDb.playback_client
    .where("timestamp")
    .between(lo, hi, true, true)
    .and((r) => r.well_id === req.wellid)
    .toArray();
  const result = {};
  for (const [name] of arrays) result[name] = [];
  const step = req.down_sample_playback ? 2 : 1;
  for (let i = 0; i < rows.length; i += step) {
    const r = rows[i];
    const x = new Date(r.timestamp);
    for (const [name, field] of arrays) {
      const y = Number(r[field]);
      result[name].push({ x, y: Number.isNaN(y) || y === 0 ? 0 : y });
    }
  }
  const ms = performance.now() - t0;
  const hook = result.hook_load_array.reduce((a, p) => a + p.y, 0);
  return { ms, rows: result[arrays[0][0]].length, hook };
}

async function openDatabase() {
  const db = new globalThis.Dexie("playback_db_client");
  db.version(1).stores({ playback_client: "++id,timestamp" });
  await db.open();
  globalThis.benchDb = db;
}

const call = (page, fn, arg) => page.evaluate(`(${fn.toString()})(${JSON.stringify(arg ?? null)})`);

async function records() {
  const lines = createInterface({ input: createReadStream(recordsFile) });
  const out = [];
  for await (const line of lines) if (line) out.push(line);
  return out;
}

async function fillIndexedDb(page, lines) {
  await page.evaluate(readFileSync(dexiePath, "utf8"));
  await call(page, openDatabase);
  for (let at = 0; at < lines.length; at += 2000) {
    // As one JSON text: the page parses that far faster than a script of the same records.
    const batch = JSON.stringify(`[${lines.slice(at, at + 2000).join(",")}]`);
    await page.evaluate(`globalThis.benchDb.playback_client.bulkAdd(JSON.parse(${batch})).then(() => 0)`);
  }
}

async function main() {
  const lines = await records();
  const first = JSON.parse(lines[0]);
  const request = {
    min: Date.parse(first.timestamp),
    max: Date.parse(JSON.parse(lines.at(-1)).timestamp),
    wellid: first.well_id,
    down_sample_playback: true,
  };
  const run = await startFarnook({ profile });
  const page = await launchBareChromium();
  try {
    await page.goto(`${run.base}/host-page?${new URLSearchParams({ label: "bench", token: run.token })}`);
    await page.evaluate(await hostBundle());

    const farnook = [];
    let shape = null;
    for (let i = 0; i <= RUNS; i++) {
      const got = await call(page, farnookRequest, request);
      shape = got;
      console.error(`farnook request ${i}: ${got.ms.toFixed(0)} ms${i === 0 ? " (warm-up)" : ""}`);
      if (i > 0) farnook.push(got); // the first request warms the worker and the page
    }
    if (process.env.SKIP_BASELINE) {
      const f = median(farnook.map((r) => r.ms)),
        c = median(farnook.map((r) => r.columnsMs));
      console.log(
        `farnook ${Math.round(f)} ms, every column read ${Math.round(c)} ms more (baseline skipped)`,
      );
      return;
    }
    const arrays = shape.names.map((name) => [name, RENAMED[name] ?? name.slice(0, -"_array".length)]);

    const fillStart = Date.now();
    await fillIndexedDb(page, lines);
    const fillSeconds = (Date.now() - fillStart) / 1000;
    console.error(`IndexedDB filled in ${fillSeconds.toFixed(0)} s`);

    const baseline = [];
    for (let i = 0; i < BASELINE_RUNS; i++) {
      baseline.push(await call(page, baselineRequest, { req: request, arrays }));
      console.error(`baseline request ${i + 1}: ${baseline.at(-1).ms.toFixed(0)} ms`);
    }

    for (const b of baseline) {
      if (b.rows !== shape.rows || Math.abs(b.hook - shape.hook) > 1e-6 * Math.abs(shape.hook))
        throw new Error(`the two ways disagree: ${JSON.stringify({ farnook: shape, baseline: b })}`);
    }
    const f = median(farnook.map((r) => r.ms));
    const c = median(farnook.map((r) => r.columnsMs));
    const p = median(farnook.map((r) => r.pointsMs));
    const b = median(baseline.map((r) => r.ms));
    const row = (name, ms, note = "") =>
      `${name.padEnd(60)} ${Math.round(ms).toString().padStart(7)} ms${note ? `  ${note}` : ""}`;
    console.log(
      `history window of ${lines.length} records x 244 fields, down-sampled to ${shape.rows} rows x ${arrays.length} arrays`,
    );
    console.log(row("farnook: SQLite + binary columns to the page", f, `median of ${RUNS}`));
    console.log(row("  then all 196 columns read as doubles (not in the figure)", c));
    console.log(row("  then all 196 arrays as points (not in the figure)", p));
    console.log(row("baseline: Dexie range query + 196 point arrays", b, `median of ${BASELINE_RUNS}`));
    console.log(`ratio: ${(b / f).toFixed(1)} x (target: <= 300 ms and >= 10 x)`);
    console.log(`(IndexedDB filled with the same records in ${fillSeconds.toFixed(0)} s, not timed)`);
  } finally {
    await page.close().catch((e) => console.error(`closing Chromium: ${e.message}`));
    await run.stop();
  }
}

await main();
