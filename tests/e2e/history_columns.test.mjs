// History results reach a page in Chromium as columns: records stored through the dashboard's recorder,
// asked for by the page's history worker, arrive over the browser backend's bridge intact.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { connectBridge, launchChromium, startFarnook, waitFor } from "./farnook.mjs";
import { openHostPage } from "./hostPage.mjs";

const T0 = Date.parse("2025-12-15T10:00:00.000Z");
// hook_load and measured_depth as a logger sends them: numbers, text, the null value, no number, zero.
const RECORDS = [
  { well_id: "W", timestamp: T0, hook_load: -999.25, measured_depth: 1520.5, rotary_torque: "12.25" },
  { well_id: "W", timestamp: T0 + 1000, hook_load: "N/A", measured_depth: "1521", rotary_torque: 0 },
  { well_id: "other", timestamp: T0 + 1500, hook_load: 77, measured_depth: 1, rotary_torque: 1 },
  { well_id: "W", timestamp: T0 + 2000, hook_load: "4.5", measured_depth: -999.25, rotary_torque: "" },
  { well_id: "W", timestamp: T0 + 3000, hook_load: 1e6, measured_depth: 1523.75, rotary_torque: 3 },
];
const chartValue = (v) => {
  const n = Number(v);
  return Number.isNaN(n) || n === 0 ? 0 : n;
};

let run, browser, page;
before(async () => {
  run = await startFarnook();
  const dashboard = await connectBridge(run, { label: "dashboard" });
  for (const record of RECORDS) {
    const timestamp = new Date(record.timestamp).toISOString();
    dashboard.send({ v: 2, op: "store.record", record: { ...record, timestamp } });
  }
  browser = await launchChromium();
  // Another label than the recording window's, whose test socket reads text frames only.
  page = await openHostPage(browser, run, "charts");
  // The recorder stores in the background: wait until the window holds all four records of W.
  await waitFor(
    () =>
      page.evaluate(async (r) => (await globalThis.farnookHost.fetchHistory(r))?.length === 4, all(false)),
    "the recorded records",
  );
  dashboard.close();
});
after(async () => {
  await browser?.close();
  await run?.stop();
});

function all(downSample) {
  return { min: T0, max: T0 + 3000, wellid: "W", down_sample_playback: downSample };
}

test("a history request's columns arrive intact, with the arrays under their names", async () => {
  for (const [downSample, positions] of [
    [false, [0, 1, 3, 4]],
    [true, [0, 3]], // positions 0 and 2 of W's records
  ]) {
    const got = await page.evaluate(async (request) => {
      const set = await globalThis.farnookHost.fetchHistory(request);
      return {
        kind: set.constructor.name,
        typed: set.column("hook_load_array") instanceof Float64Array,
        time: [...set.time],
        names: set.names,
        columns: Object.fromEntries(set.names.map((n) => [n, [...set.column(n)]])),
        hookLoadPoints: set.hook_load_array,
        keys: Object.keys(set),
      };
    }, all(downSample));
    const used = positions.map((i) => RECORDS[i]);
    assert.equal(got.kind, "ColumnSet");
    assert.ok(got.typed);
    assert.deepEqual(
      got.time,
      used.map((r) => r.timestamp),
    );
    assert.equal(got.names.length, 196);
    assert.ok(got.names.every((name) => got.keys.includes(name)));
    for (const values of Object.values(got.columns)) assert.equal(values.length, used.length);
    assert.deepEqual(
      got.columns.hook_load_array,
      used.map((r) => chartValue(r.hook_load)),
    );
    assert.deepEqual(
      got.columns.hole_depth_array,
      used.map((r) => chartValue(r.measured_depth)),
    );
    assert.deepEqual(
      got.columns.rotary_torque_array,
      used.map((r) => chartValue(r.rotary_torque)),
    );
    assert.deepEqual(
      got.columns.rpm_rotary_table_array,
      used.map(() => 0),
    ); // not a recorded field
    assert.deepEqual(
      got.hookLoadPoints,
      used.map((r) => ({ x: r.timestamp, y: chartValue(r.hook_load) })),
    );
  }
});

test("a window without records of the well gives the not-found notice", async () => {
  const got = await page.evaluate((r) => globalThis.farnookHost.fetchHistory(r), {
    ...all(true),
    wellid: "none",
  });
  assert.equal(got, null);
});
