// The live dashboard end to end in the browser backend: the real program, the real test broker over WSS
// with a throwaway CA, records made by the rig simulator's model and published encrypted as the rig does.
// Welcome → dashboard, the connection badge, header depths and strip values, the logger's disconnect
// notice, and the Receive Network menu restarting the feed.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { waitFor } from "./farnook.mjs";
import { RigModel, startLiveDashboard } from "./live.mjs";

const EMAIL = "driller@example.com";
const TX = "E2EDASH";
const NOTICE =
  "Oops! It seems you're no longer connected to the Korvane Logger! Please contact the mudlogging team.";

let live;
let page;
let rig;
let dashboard;
const model = new RigModel({ seed: 3 });

before(async () => {
  // The walk to the dashboard is the first test's.
  live = await startLiveDashboard({ tx: TX, email: EMAIL, network: "Pelmar", walk: false });
  ({ page, rig } = live);
});

after(() => live?.close());

const text = async (locator) =>
  (await locator.count()) ? (await locator.first().textContent()).trim() : null;
const readout = (name) => dashboard.locator(`[data-readout="${name}"]`);
const connection = () => dashboard.locator('[data-status="connection"]');
const farnookClients = () => live.feed.clients.filter((c) => c.id.startsWith(EMAIL));

// Waits until every readout shows its text.
async function readoutsShow(expected, what) {
  let seen = {};
  await waitFor(
    async () => {
      seen = {};
      for (const name of Object.keys(expected)) seen[name] = await text(readout(name));
      return Object.entries(expected).every(([name, value]) => seen[name] === value);
    },
    what,
    15000,
  ).catch((e) => {
    throw new Error(`${e.message}: expected ${JSON.stringify(expected)}, shown ${JSON.stringify(seen)}`);
  });
}

// Publishes `record` until the readouts show what it should: records sent before the feed subscribed are
// not kept by the broker.
async function publishUntilShown(record, expected, what) {
  const timer = setInterval(() => rig.well(record), 1000);
  try {
    await rig.well(record);
    await readoutsShow(expected, what);
  } finally {
    clearInterval(timer);
  }
}

test("welcome → dashboard: the feed connects over the chosen network and the badge says Connected", async () => {
  dashboard = await live.walk();
  await waitFor(async () => (await text(connection())) === "Connected", "the Connected badge", 30000);
  assert.equal(await connection().getAttribute("title"), "Connected to the Korvane Transmit Cloud");
  assert.equal(await dashboard.locator('[data-status="top-bar"]').getAttribute("data-connected"), "true");
  assert.match(
    await dashboard.locator('[data-status="top-bar"]').textContent(),
    /Tx\.Network: Pelmar Data Center/,
  );
  // Pelmar is a network with the broker login.
  assert.deepEqual(
    farnookClients().map((c) => c.username),
    ["e2e-rig-01"],
  );
});

test("header depths and strip values follow the rig's records", async () => {
  const first = {
    ...model.step(1),
    measured_depth: 8452.456,
    bit_depth: 8452.456,
    vertical_depth: 8200.004,
    sample_depth: 8390.125,
    hook_load: 231.4,
    weight_on_bit: 18.2,
    rotary_rpm: 121,
    total_pit_volume: 905.5,
    rig_activity: 2,
  };
  await publishUntilShown(
    first,
    {
      measured_depth: "8452.46",
      bit_depth: "8452.46",
      vertical_depth: "8200",
      sample_depth: "8390.13",
      hook_load: "231.4",
      weight_on_bit: "18.2",
      rotary_rpm: "121",
      total_pit_volume: "905.5",
      rig_activity: "Drilling",
    },
    "the first record's readouts",
  );
  assert.match(await text(readout("on_bottom")), /^On Bottom$/);

  // The bit turns, so the drill string moves, yet nothing on the page makes the compositor draw every frame
  // (a watching screen must cost next to nothing between records).
  assert.equal(await dashboard.locator(".ls-string").getAttribute("data-moving"), "true");
  const running = await dashboard.locator("html").evaluate((root) =>
    root.ownerDocument
      .getAnimations()
      .filter((a) => a.playState === "running")
      .map((a) => a.animationName ?? a.constructor.name),
  );
  assert.deepEqual(running, [], "animations running on the live dashboard");

  // The next record moves every one of them; the bit is off bottom now.
  const next = {
    ...model.step(1),
    measured_depth: 8453.1,
    bit_depth: "8440.5",
    vertical_depth: 8201.5,
    sample_depth: 8391,
    hook_load: 198.25,
    weight_on_bit: 0,
    rotary_rpm: 0,
    total_pit_volume: 903,
    rig_activity: "3",
  };
  await publishUntilShown(
    next,
    {
      measured_depth: "8453.1",
      bit_depth: "8440.5",
      vertical_depth: "8201.5",
      sample_depth: "8391",
      hook_load: "198.25",
      weight_on_bit: "0",
      rotary_rpm: "0",
      total_pit_volume: "903",
      rig_activity: "Connection (Drilling)",
    },
    "the next record's readouts",
  );
  assert.match(await text(readout("on_bottom")), /^Off Bottom$/);
});

test("a disconnect of the rig's logger shows the notice once; the logger coming back reconnects", async () => {
  const notices = () => dashboard.getByText(NOTICE, { exact: true });
  // A notice waits while the pointer is over it: keep the pointer away.
  await page.mouse.move(0, 0);
  await rig.action("wits_disconnected");
  await waitFor(async () => (await notices().count()) === 1, "the logger notice");
  await waitFor(async () => (await text(connection())) === "Not Connected", "Not Connected");
  assert.equal(await dashboard.locator('[data-status="top-bar"]').getAttribute("data-connected"), "false");

  // A second disconnect right after, then a record: once the record shows, the second disconnect has been
  // handled too (one feed, in order), and there is still one notice.
  await rig.action("wits_disconnected");
  await publishUntilShown(
    { ...model.step(1), hook_load: 250.75 },
    { hook_load: "250.75" },
    "the record after",
  );
  assert.equal(await notices().count(), 1);

  // The notice goes by itself and no second one follows.
  await waitFor(async () => (await notices().count()) === 0, "the notice to go", 10000);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await notices().count(), 0);

  await rig.action("wits_connected");
  await waitFor(async () => (await text(connection())) === "Connected", "Connected again");
});

test("Receive → Receive Network → TestNet #2 restarts the feed on that network", async () => {
  const before = farnookClients();
  assert.equal(before.length, 1);

  await dashboard.getByRole("button", { name: "Receive", exact: true }).click();
  // Pointing at the entry opens its sub-menu.
  await dashboard.getByRole("menuitem", { name: "Receive Network" }).hover();
  await dashboard.getByRole("menuitemcheckbox", { name: "TestNet #2" }).click();

  await waitFor(
    async () =>
      /Tx\.Network: TestNet #2/.test(await dashboard.locator('[data-status="top-bar"]').textContent()),
    "the Tx.Network text",
  );
  // A new connection, without the broker login (TestNet #2 is a public broker), and the old one gone.
  await waitFor(() => farnookClients().length === 2, "the new feed's connection", 20000);
  const [old, fresh] = farnookClients();
  assert.equal(fresh.username, null);
  assert.notEqual(fresh.id, old.id);
  await waitFor(() => old.gone, "the old feed's connection to close");
  await waitFor(async () => (await text(connection())) === "Connected", "Connected on the new network");

  // Records reach the dashboard through the new feed.
  await publishUntilShown(
    { ...model.step(1), hook_load: 312.5 },
    { hook_load: "312.5" },
    "a record after the switch",
  );
});

test("Metric shows converted numbers under the Metric units, and English the received ones again", async () => {
  const unit = (name) => dashboard.getByRole("radio", { name });
  await unit("Metric").click();
  const record = {
    ...model.step(1),
    measured_depth: 8452.456,
    hook_load: 231.4,
    total_pit_volume: 905.5,
    mud_density_in: 10.2,
    mud_temperature_in: 96.3,
  };
  // ft → m in the header, klb → kdn and bbl → m³ in the strip (the unit tests hold every other pair).
  await publishUntilShown(
    record,
    {
      measured_depth: "2576.31",
      hook_load: "102.93",
      total_pit_volume: "143.96",
    },
    "the Metric readouts",
  );
  assert.match(await dashboard.locator('[data-box="hook_load"]').innerText(), /102\.93\s*kdn/);
  assert.match(await dashboard.getByText("HoleDepth (m)").innerText(), /HoleDepth \(m\)/);
  await unit("English").click();
  await publishUntilShown(
    record,
    { measured_depth: "8452.46", hook_load: "231.4", total_pit_volume: "905.5" },
    "the English readouts",
  );
});
