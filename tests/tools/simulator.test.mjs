import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import { connect, makeCerts, runTool, startBroker, tempDir, withClient } from "./fixtures.mjs";
import { startStandin } from "../../tools/realtime-standin/standin.mjs";
import { decodePayload } from "../../tools/lib/payload.mjs";
import { RigModel } from "../../tools/rig-simulator/model.mjs";
import { DEFAULT_ALIASES, STORED_FIELDS } from "../../tools/rig-simulator/tables.mjs";

const USER = "sim-user01";
const PASSWORD = "sim-test-password-only-25";
const PASS = "0b7e6a52-1c9d-4f3e-8a27-5d6c4b3a2f10";
const TX = "SIMTX1";
const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

let dir;
let certs;
before(() => {
  dir = tempDir(null, "farnook-sim-");
  certs = makeCerts(join(dir, "certs"));
});
after(() => rmSync(dir, { recursive: true, force: true }));

const simArgs = (url, extra = []) => [
  "--url",
  url,
  "--username",
  USER,
  "--password",
  PASSWORD,
  "--ca",
  certs.ca,
  "--passphrase",
  PASS,
  "--tx",
  TX,
  ...extra,
];

function collect(client) {
  const got = [];
  const waiters = [];
  got.until = (predicate) =>
    new Promise((resolve) => {
      if (predicate(got)) resolve();
      else waiters.push({ predicate, resolve });
    });
  client.on("message", (topic, payload, packet) => {
    got.push({ topic, payload, retain: packet.retain });
    for (const w of [...waiters]) if (w.predicate(got)) w.resolve();
  });
  return got;
}
const count = (got, suffix) => got.filter((m) => m.topic === `korvane/${TX}/${suffix}`).length;

test(
  "records published over wss decode to well records with advancing depth and identity fields",
  { timeout: 60000 },
  async (t) => {
    const b = await startBroker(t, certs, ["--username", USER, "--password", PASSWORD]);
    const viewer = await connect(b.url, { username: USER, password: PASSWORD, ca: readFileSync(certs.ca) });
    t.after(() => viewer.endAsync());
    const got = collect(viewer);
    await viewer.subscribeAsync(`korvane/${TX}/#`);

    const history = join(dir, "live.jsonl");
    const run = await runTool(
      "rig-simulator/simulator.mjs",
      simArgs(b.url, [
        "--rate",
        "50",
        "--count",
        "40",
        "--rop",
        "3000",
        "--comment-every",
        "10",
        "--delete-every",
        "2",
        "--allowed-user",
        "viewer@example.com",
        "--allowed-user",
        "blocked@example.com:blocked",
        "--history-file",
        history,
        "--quiet",
      ]),
    );
    assert.equal(run.code, 0, run.stderr);
    assert.deepEqual(JSON.parse(run.stdout.trim().split("\n").at(-1)), { done: true, records: 40 });
    // Delivery to the viewer may lag the simulator's exit: wait for the last messages it sent.
    await got.until(
      (g) => count(g, "welldata") === 41 && count(g, "comment/add") === 4 && count(g, "comment/delete") === 2,
    );

    const decoded = got.map((m) => ({ ...m, ...decodePayload(m.payload, PASS) }));
    const data = decoded.filter((m) => m.topic === `korvane/${TX}/welldata`);
    assert.equal(data[0].message.action, "wits_connected");
    const records = data.filter((m) => m.message.action === "well_data").map((m) => m.message.data);
    assert.equal(records.length, 40);
    for (const m of data) assert.equal(m.text, JSON.stringify(m.message)); // double JSON encoding
    for (const r of records) {
      for (const f of [
        "well_id",
        "well_name",
        "company_id",
        "company_name",
        "client_operator",
        "rig_name",
        "field_location",
        "database",
      ]) {
        assert.equal(typeof r[f], "string", f);
        assert.ok(r[f].length > 0, f);
      }
      assert.match(r.timestamp, ISO);
      assert.equal(typeof r.measured_depth, "number");
      assert.ok(r.bit_depth <= r.measured_depth);
      assert.ok(r.sample_depth < r.measured_depth);
      assert.equal(r.rig_activity_text, ["Drilling", "Connection (Drilling)"][r.rig_activity - 2]);
    }
    for (let i = 1; i < records.length; i++) {
      assert.equal(Date.parse(records[i].timestamp) - Date.parse(records[i - 1].timestamp), 20);
      assert.ok(records[i].measured_depth >= records[i - 1].measured_depth);
    }
    assert.ok(records.at(-1).measured_depth > records[0].measured_depth);

    const config = decoded.find((m) => m.topic === `korvane/${TX}/config`).message.data;
    assert.equal(Object.keys(config.gauge_config).length, 20);
    assert.deepEqual(config.aliases, DEFAULT_ALIASES);
    assert.equal(config.units.measured_depth.english_unit, "ft");

    const allowed = decoded.find((m) => m.topic === `korvane/${TX}/users/remote/allowedusers`).message.data;
    assert.deepEqual(allowed, [
      { email: "viewer@example.com", is_blocked: false },
      { email: "blocked@example.com", is_blocked: true },
    ]);

    const added = decoded.filter((m) => m.topic === `korvane/${TX}/comment/add`).map((m) => m.message);
    assert.equal(added.length, 4);
    for (const c of added) {
      assert.equal(c.action, "annotation_added");
      assert.match(c.data._id, /^[0-9a-f]{24}$/);
      assert.equal(c.data.well_id, records[0].well_id);
      assert.equal(typeof c.data.comment, "string");
      assert.match(c.data.time, ISO);
      assert.equal(typeof c.data.measured_depth, "number");
      assert.match(c.data.bgcolor, /^#[0-9A-F]{6}$/i);
    }
    const deleted = decoded.filter((m) => m.topic === `korvane/${TX}/comment/delete`).map((m) => m.message);
    assert.deepEqual(deleted, [
      { action: "annotation_deleted", data: added[0].data._id },
      { action: "annotation_deleted", data: added[2].data._id },
    ]);

    // The history file holds the same samples in stored form.
    const lines = readFileSync(history, "utf8")
      .trim()
      .split("\n")
      .map((l) => JSON.parse(l));
    assert.equal(lines.length, 40);
    assert.deepEqual(Object.keys(lines[0]), STORED_FIELDS);
    assert.deepEqual(
      lines.map((l) => l.timestamp),
      records.map((r) => r.timestamp),
    );
    assert.equal(lines[0].marker, records[0].measured_depth);
    assert.equal(lines[1].marker, null);

    // A viewer joining later still gets the configuration and the allowed-users list (retained), no data.
    const late = await connect(b.url, { username: USER, password: PASSWORD, ca: readFileSync(certs.ca) });
    t.after(() => late.endAsync());
    const lateGot = collect(late);
    await late.subscribeAsync(`korvane/${TX}/#`);
    await lateGot.until((g) => g.length >= 2);
    await late.subscribeAsync(`korvane/${TX}/none`); // anything else retained would have come by now
    lateGot.sort((x, y) => x.topic.localeCompare(y.topic));
    assert.deepEqual(
      lateGot.map((m) => [m.topic, m.retain]),
      [
        [`korvane/${TX}/config`, true],
        [`korvane/${TX}/users/remote/allowedusers`, true],
      ],
    );
  },
);

test("the model drills, makes connections and crosses the oil and gas ratio bands", () => {
  const m = new RigModel({ seed: 7, rop: 900, standLength: 30, connectionSeconds: 120, gasPeakSeconds: 300 });
  const seen = { connectionInSlips: false, oil: false, gas: false };
  let prev = null;
  for (let i = 0; i < 1800; i++) {
    const r = m.step(1);
    if (r.in_slips) {
      seen.connectionInSlips = true;
      assert.equal(r.off_bottom, true);
      assert.equal(r.rig_activity, 3);
      assert.equal(r.pump_1_rate, 0);
      assert.equal(r.rotary_rpm, 0);
      assert.ok(r.hook_load < 60, `hook load in slips ${r.hook_load}`);
      assert.ok(r.bit_depth < r.measured_depth);
    }
    if (r.rig_activity === 2 && !r.off_bottom) {
      assert.ok(r.weight_on_bit > 0 && r.pump_pressure > 1000 && r.flow_in_annulus > 0);
    }
    const [a, b, c] = [r.c1_to_c2_1, r.c1_to_c3_1, r.c1_to_c4_1];
    if (a >= 2 && a <= 10 && b >= 10 && b <= 14 && c >= 14 && c <= 21) seen.oil = true;
    if (a >= 10 && a <= 35 && b >= 35 && b <= 82 && c >= 82 && c <= 200) seen.gas = true;
    assert.ok(Math.abs(r.c1_to_c2_1 - r.methane_1 / r.ethane_1) < 0.1);
    if (prev) assert.ok(r.measured_depth >= prev.measured_depth);
    prev = r;
  }
  assert.deepEqual(seen, { connectionInSlips: true, oil: true, gas: true });
  assert.ok(prev.number_connections >= 3);
});

test("offline history file: stored form, ISO timestamps, ends at the given start plus count", async (t) => {
  const file = join(tempDir(t), "h.jsonl");
  const run = await runTool("rig-simulator/simulator.mjs", [
    "--offline",
    "--count",
    "600",
    "--rate",
    "1",
    "--start",
    "2026-03-01T00:00:00.000Z",
    "--history-file",
    file,
    "--quiet",
  ]);
  assert.equal(run.code, 0, run.stderr);
  const lines = readFileSync(file, "utf8")
    .trim()
    .split("\n")
    .map((l) => JSON.parse(l));
  assert.equal(lines.length, 600);
  assert.equal(lines[0].timestamp, "2026-03-01T00:00:00.000Z");
  assert.equal(lines.at(-1).timestamp, "2026-03-01T00:09:59.000Z");
  for (const l of lines) assert.match(l.timestamp, ISO);
  // One depth marker per 120 s of data.
  assert.deepEqual(
    lines.flatMap((l, i) => (l.marker === null ? [] : [i])),
    [0, 120, 240, 360, 480],
  );
});

test("refuses a broker or stand-in beyond loopback, and refuses to run without its secret", async () => {
  const cases = [
    [["--url", "wss://192.0.2.1:8884/mqtt", "--passphrase", PASS], /loopback only/],
    [["--url", "wss://127.0.0.1:1/mqtt"], /passphrase required/],
    [["--realtime", "--url", "wss://192.0.2.1/", "--api-key", "a.b:c"], /loopback only/],
    [["--realtime", "--url", "wss://127.0.0.1:1/"], /realtime-service key required/],
  ];
  for (const [args, error] of cases) {
    const run = await runTool("rig-simulator/simulator.mjs", [...args, "--tx", TX]);
    assert.equal(run.code, 2, args.join(" "));
    assert.match(run.stderr, error);
  }
});

test(
  "publish.mjs sends one encoded message, and an empty retained one clears it",
  { timeout: 60000 },
  async (t) => {
    const b = await startBroker(t, certs, ["--username", USER, "--password", PASSWORD]);
    const list = { data: [{ email: "viewer@example.com", is_blocked: true }] };
    const sent = await runTool(
      "rig-simulator/publish.mjs",
      simArgs(b.url, [
        "--topic-suffix",
        "users/remote/allowedusers",
        "--json",
        JSON.stringify(list),
        "--retain",
        "--gzip",
      ]),
    );
    assert.equal(sent.code, 0, sent.stderr);
    const opts = { username: USER, password: PASSWORD, ca: readFileSync(certs.ca) };
    const first = await connect(b.url, opts);
    const got = collect(first);
    await first.subscribeAsync(`korvane/${TX}/users/remote/allowedusers`);
    await got.until((g) => g.length === 1);
    await first.endAsync();
    assert.equal(got[0].retain, true);
    assert.deepEqual(decodePayload(got[0].payload, PASS).message, list);

    const cleared = await runTool(
      "rig-simulator/publish.mjs",
      simArgs(b.url, ["--topic-suffix", "users/remote/allowedusers", "--empty", "--retain"]),
    );
    assert.equal(cleared.code, 0, cleared.stderr);
    const second = await connect(b.url, opts);
    t.after(() => second.endAsync());
    const again = collect(second);
    await second.subscribeAsync(`korvane/${TX}/users/remote/allowedusers`);
    await second.subscribeAsync(`korvane/${TX}/marker`); // handled after the first: a retained list would be here by now
    assert.equal(again.length, 0);
  },
);

test(
  "--realtime publishes on the stand-in's channel: the data topic deflated, the rest as JSON text",
  { timeout: 60000 },
  async (t) => {
    const KEY = "simapp.keyid:sim-secret-not-real-0123456789abcdefghijklm";
    const standin = await startStandin({ apiKey: KEY, cert: certs.cert, key: certs.key, port: 0 });
    t.after(() => standin.close());
    // 1 config, 1 allowed-users list, 1 logger status, 1 wits_connected, 6 records, 3 comments, 1 deletion.
    const expected = 14;
    const watching = withClient(
      certs.ca,
      standin.url,
      KEY,
      `
const c = new Ably.Realtime(clientOptions(url, key));
const got = [];
await new Promise((resolve) => c.channels.get('quenbrask/${TX}').subscribe((m) => {
  got.push({ name: m.name, binary: Buffer.isBuffer(m.data), data: Buffer.from(m.data).toString('base64') });
  if (got.length === ${expected}) resolve();
}));
got.forEach(out);
c.close();`,
    );
    // The simulator starts once the watcher is attached (it would otherwise miss the first messages).
    while (standin.control("status").attached[`quenbrask/${TX}`] !== 1)
      await new Promise((r) => setTimeout(r, 50));
    const run = await runTool("rig-simulator/simulator.mjs", [
      "--realtime",
      "--url",
      standin.url,
      "--api-key",
      KEY,
      "--ca",
      certs.ca,
      "--tx",
      TX,
      "--rate",
      "50",
      "--count",
      "6",
      "--comment-every",
      "2",
      "--delete-every",
      "2",
      "--allowed-user",
      "viewer@example.com",
      "--quiet",
    ]);
    assert.equal(run.code, 0, run.stderr);
    assert.deepEqual(JSON.parse(run.stdout.trim().split("\n").at(-1)), { done: true, records: 6 });

    const got = (await watching).map((m) => {
      const bytes = Buffer.from(m.data, "base64");
      return {
        name: m.name.replace(`korvane/${TX}/`, ""),
        binary: m.binary,
        message: JSON.parse(m.binary ? inflateSync(bytes) : bytes),
      };
    });
    const names = got.map((m) => m.name);
    assert.deepEqual(names.slice(0, 4), ["config", "users/remote/allowedusers", "logger/status", "welldata"]);
    assert.deepEqual(names.filter((n) => n === "welldata").length, 7);
    assert.deepEqual(
      names.filter((n) => n.startsWith("comment/")),
      ["comment/add", "comment/add", "comment/delete", "comment/add"],
    );
    for (const m of got) assert.equal(m.binary, m.name === "welldata", m.name); // only the data topic is deflated
    assert.deepEqual(got[0].message.data.aliases, DEFAULT_ALIASES);
    assert.deepEqual(got[1].message, { data: [{ email: "viewer@example.com", is_blocked: false }] });
    assert.deepEqual(got[3].message, { action: "wits_connected" });
    const records = got.filter((m) => m.message.action === "well_data").map((m) => m.message.data);
    assert.equal(records.length, 6);
    for (const r of records) assert.match(r.timestamp, ISO);
    const added = got.filter((m) => m.name === "comment/add").map((m) => m.message);
    assert.equal(added[0].action, "annotation_added");
    assert.deepEqual(got.find((m) => m.name === "comment/delete").message, {
      action: "annotation_deleted",
      data: added[0].data._id,
    });
  },
);
