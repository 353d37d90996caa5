// The desktop page follows the program's window records: one frame per open window, kept across changes.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startDesktop, waitFor } from "./farnook.mjs";

let desktop;
let run;
let page;
before(async () => {
  desktop = await startDesktop();
  ({ run, page } = desktop);
});
after(() => desktop?.close());

const call = (frame) => desktop.bridge.call(frame);

const box = (label) => page.locator(`.farnook-frame[data-label="${label}"]`);
const iframe = (label) => page.locator(`iframe#window-${label}`);
const rect = (label) => box(label).evaluate((el) => el.getBoundingClientRect().toJSON());
const style = (label) =>
  box(label).evaluate((el) => ({
    display: el.style.display,
    z: Number(el.style.zIndex),
  }));

test("window operations change the frame without reloading its page", async () => {
  const label = "e2e-probe";
  const options = { title: "Probe", width: 420, height: 260, center: true };
  // The reply carries the request's id.
  assert.deepEqual(await call({ id: 1, op: "window.create", label, options }), { v: 2, id: 1, ok: null });
  await waitFor(() => iframe(label).isVisible(), "the probe frame");
  assert.equal(await iframe(label).getAttribute("name"), `window-${label}`);
  assert.match(
    await iframe(label).getAttribute("src"),
    new RegExp(`^/index\\.html\\?label=${label}&token=${run.token}$`),
  );
  await waitFor(
    () =>
      page
        .frame({ name: `window-${label}` })
        ?.url()
        .includes(label),
    "the probe page",
  );
  const inner = page.frame({ name: `window-${label}` });
  await inner.waitForLoadState("load");
  await inner.evaluate(() => (window.__probeMarker = "kept"));
  assert.match(await box(label).innerText(), /Probe/);

  const viewport = page.viewportSize();
  let r = await rect(label);
  assert.equal(r.width, 420);
  assert.ok(Math.abs(r.left + r.width / 2 - viewport.width / 2) <= 1, "centred");

  // Each step: an operation, then what the frame must look like.
  const steps = [
    {
      action: "setTitle",
      value: "Renamed",
      check: async () => assert.match(await box(label).innerText(), /Renamed/),
    },
    {
      action: "setSize",
      value: { width: 300, height: 200 },
      check: async () => assert.equal((await rect(label)).width, 300),
    },
    {
      action: "hide",
      check: async () => assert.equal((await style(label)).display, "none"),
    },
    {
      action: "show",
      check: async () => assert.equal((await style(label)).display, "flex"),
    },
    {
      action: "minimize",
      check: async () => assert.equal((await style(label)).display, "none"),
    },
    {
      action: "show",
      check: async () => assert.equal((await style(label)).display, "flex"),
    },
    {
      action: "maximize",
      check: async () => {
        // The desktop above the strip of open windows, which stays reachable.
        const m = await rect(label);
        const strip = await page.locator(".farnook-window-strip").boundingBox();
        assert.deepEqual([m.left, m.top, m.width, m.height], [0, 0, viewport.width, strip.y]);
        assert.equal(strip.y + strip.height, viewport.height);
      },
    },
    {
      action: "unmaximize",
      check: async () => assert.equal((await rect(label)).width, 300),
    },
    {
      action: "setZoom",
      value: 1.5,
      check: async () => assert.equal(await inner.evaluate(() => document.documentElement.style.zoom), "1.5"),
    },
  ];
  for (const step of steps) {
    const reply = await call({
      op: "window.op",
      label,
      action: step.action,
      value: step.value,
    });
    assert.equal(reply.error, undefined, step.action);
    await waitFor(async () => {
      try {
        await step.check();
        return true;
      } catch {
        return false;
      }
    }, `the frame after ${step.action}`).catch(step.check);
  }
  assert.equal(await inner.evaluate(() => window.__probeMarker), "kept", "the page was not reloaded");

  for (const bad of [
    { action: "setZoom", value: 0 },
    { action: "setZoom", value: -1 },
    { action: "setSize", value: "big" },
    { action: "fly" },
  ]) {
    const reply = await call({ op: "window.op", label, ...bad });
    assert.equal(typeof reply.error, "string", JSON.stringify(bad));
  }

  assert.equal((await call({ op: "window.op", label, action: "close" })).ok, null);
  await waitFor(async () => (await box(label).count()) === 0, "the probe frame to go");
  assert.equal((await call({ op: "window.exists", label })).ok, false);
});

test("the title bar moves its frame, and always-on-top frames stay above", async () => {
  const label = "e2e-drag";
  await call({
    op: "window.create",
    label,
    options: { title: "Drag me", width: 300, height: 200 },
  });
  await waitFor(() => iframe(label).isVisible(), "the drag frame");
  const before = await rect(label);
  const bar = box(label).locator(".farnook-title-bar");
  const b = await bar.boundingBox();
  await page.mouse.move(b.x + 40, b.y + 10);
  await page.mouse.down();
  await page.mouse.move(b.x + 140, b.y + 70, { steps: 5 });
  await page.mouse.up();
  const moved = await rect(label);
  assert.deepEqual([moved.left - before.left, moved.top - before.top], [100, 60]);

  const top = "e2e-top";
  await call({
    op: "window.create",
    label: top,
    options: { width: 200, height: 100, alwaysOnTop: true },
  });
  await waitFor(() => iframe(top).isVisible(), "the always-on-top frame");
  await bar.click(); // raising an ordinary frame must not lift it over an always-on-top one
  assert.ok((await style(top)).z > (await style(label)).z);
});
