// Live alarms and the gas panel end to end in the browser backend: the real program, the real test broker,
// records from the rig simulator's model. A limit set in the "Alarm limits" window turns the strip readout red
// and lists an alarm when the rig crosses it, and clears when the rig comes back; the gas ratio panel reads the
// chromatograph's analysis of a record.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { waitFor } from "./farnook.mjs";
import { RigModel, startLiveDashboard } from "./live.mjs";

let live;
let page;
let rig;
let dashboard;
const model = new RigModel({ seed: 5 });

before(async () => {
  live = await startLiveDashboard({ tx: "E2EALARM", email: "mudlogger@example.com" });
  ({ page, rig, dashboard } = live);
});

after(() => live?.close());

// Publishes records from the model with `fields` over them, one a second, until `check` holds.
async function publishUntil(fields, check, what) {
  const send = () => rig.well({ ...model.step(1), ...fields });
  const timer = setInterval(send, 1000);
  try {
    await send();
    await waitFor(check, what, 20000);
  } finally {
    clearInterval(timer);
  }
}

const hookBox = () => dashboard.locator('[data-box="hook_load"]');

test("a high limit set in the Alarm limits window colours the readout and lists the alarm until the rig is back", async () => {
  await dashboard.getByRole("button", { name: "Edit" }).click();
  await dashboard.getByRole("menuitem", { name: "Alarm Limits..." }).click();
  await waitFor(
    async () => (await page.locator("iframe#window-alarmlimits").count()) > 0,
    "the Alarm limits window",
  );
  const limits = page.frameLocator("#window-alarmlimits");
  await limits.getByLabel("Search parameters").fill("hookload");
  const high = limits.locator('tr[data-parameter="hook_load"]').getByLabel(/high$/);
  await high.fill("abc");
  await high.press("Enter");
  await limits.getByRole("alert").filter({ hasText: "Enter a number" }).waitFor();
  await high.fill("300");
  await high.press("Enter");
  assert.equal(await high.inputValue(), "300");

  await publishUntil(
    { hook_load: 321.5 },
    async () => (await hookBox().getAttribute("data-alarm")) === "high",
    "the hook load box to turn high",
  );
  const colour = await hookBox()
    .locator(".ls-strip-value")
    .evaluate((e) => getComputedStyle(e).color);
  assert.equal(colour, "rgb(255, 59, 59)");
  assert.equal(await dashboard.locator('[data-status="alarm-count"]').textContent(), "1");
  await dashboard.getByRole("button", { name: /Alarms/ }).click();
  const entry = dashboard.locator('tr[data-alarm-entry="hook_load"]');
  assert.match(await entry.textContent(), /high.*321\.5 \(limit 300\).*active/);

  await publishUntil(
    { hook_load: 250 },
    async () => (await hookBox().getAttribute("data-alarm")) === null,
    "the hook load box to clear",
  );
  assert.doesNotMatch(await entry.textContent(), /active/);
  await entry.getByRole("button", { name: "Acknowledge" }).click();
  await waitFor(
    async () => (await dashboard.locator('[data-status="alarm-count"]').textContent()) === "0",
    "no alarm left to acknowledge",
  );
});

test("the gas ratio panel reads the chromatograph's analysis", async () => {
  await dashboard.locator(".shell-view-select").selectOption("gasratio");
  const gas = {
    methane_1: 500,
    ethane_1: 25,
    propane_1: 10,
    iso_butane_1: 2.5,
    normal_butane_1: 2.5,
    iso_pentane_1: 1,
    normal_pentane_1: 0.5,
  };
  const value = (label) => dashboard.locator(`[data-readout="gasratio"] [data-gas="${label}"]`);
  await publishUntil(gas, async () => (await value("• WhR:").textContent()) === "7.7", "the gas analysis");
  assert.equal(await value("• BhR:").textContent(), "31.8");
  assert.equal(await value("• C1 / C2:").textContent(), "20");
  assert.equal(await value("• C2/Tg:").textContent(), "0.0462");
  assert.equal(
    await dashboard.locator('[data-readout="gasratio"] [data-gas="zone"]').textContent(),
    "Dry Gas Zones - Thermogenic",
  );
});
