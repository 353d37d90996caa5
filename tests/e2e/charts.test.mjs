// The chart panels end to end in Chromium: the real program, broker and recorder; records published as the
// rig does. What the panels draw is read from their canvases' pixels, not from the DOM.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { connectBridge, waitFor } from "./farnook.mjs";
import { RigModel, recordFrom, startLiveDashboard } from "./live.mjs";

const MIN = 60_000;

let live;
let page;
let rig;
let dashboard;
let gotoWindow;
const model = new RigModel({ seed: 11 });
const start = Date.now();

before(async () => {
  live = await startLiveDashboard({
    tx: "E2ECHART",
    email: "geo@example.com",
    viewport: { width: 1920, height: 1080 },
  });
  ({ page, rig, dashboard } = live);
  gotoWindow = await connectBridge(live.run, { label: "goto" });
});

after(async () => {
  gotoWindow?.close();
  await live?.close();
});

const panel = (n) => dashboard.locator(`#chart-${["one", "two", "three"][n - 1]}`);
const canvas = (n) => panel(n).locator(".chart-view canvas").first();

// Pixels of colour `rgb` on a panel's canvas within a column band (fractions of the width). The theme is
// dark, so an anti-aliased edge of a line is the colour scaled down: pixels are compared by their ratios.
function colourPixels(n, rgb, [from, to] = [0, 1]) {
  return canvas(n).evaluate(
    (c, { rgb, from, to }) => {
      const ctx = c.getContext("2d");
      const { data } = ctx.getImageData(0, 0, c.width, c.height);
      const x0 = Math.floor(from * c.width);
      const x1 = Math.ceil(to * c.width);
      const top = Math.max(...rgb);
      const k = rgb.indexOf(top);
      let count = 0;
      for (let y = 0; y < c.height; y++) {
        for (let x = x0; x < x1; x++) {
          const i = (y * c.width + x) * 4;
          const scale = data[i + k] / top;
          if (scale < 0.35) continue;
          if ([0, 1, 2].every((j) => Math.abs(data[i + j] - rgb[j] * scale) < 18)) count++;
        }
      }
      return count;
    },
    { rgb, from, to },
  );
}

const GREEN = [0x4c, 0xaf, 0x50]; // slot one's colour

// Publishes records at the given times, each with `fields` put over the model's record.
async function publishAt(times, fields) {
  for (const t of times)
    await rig.well(recordFrom(model, { timestamp: new Date(t).toISOString(), ...fields }));
}

// Waits until the recorder holds them: a history answer for a window around them has all their rows.
const spread = (from, count, stepMs) => Array.from({ length: count }, (_, i) => from + i * stepMs);

test("a parameter picked in a slot is drawn: its line is on the canvas where its value lies", async () => {
  await waitFor(() => canvas(1).count(), "Chart One's canvas", 30000);
  // Weight on bit 500 on a 0..2000 axis: a line at a quarter of the width, over the next 20 minutes.
  const times = spread(Date.now() + 2 * MIN, 40, 30_000);
  const wob = { weight_on_bit: 500 };
  await waitFor(
    async () => {
      await publishAt(times.slice(0, 2), wob);
      return (await panel(1).getAttribute("data-window-min")) !== null;
    },
    "the feed to reach the panels",
    30000,
  );
  await publishAt(times, wob);
  // The pick asks for history of the window, which brings every recorded record.
  const select = dashboard.getByLabel("Chart 1 series 1");
  await select.selectOption("weight-on-bit");
  assert.equal(await select.inputValue(), "weight-on-bit");
  await waitFor(
    async () => (await colourPixels(1, GREEN, [0.22, 0.28])) > 80,
    "a green line at a quarter of Chart One's width",
    20000,
  );
  // Nothing green far from its value.
  assert.ok((await colourPixels(1, GREEN, [0.6, 1])) < 20);

  // Inspect mode is on by default: hovering the line shows its time and every shown series' value.
  const view = await panel(1).locator(".chart-view").boundingBox();
  await page.mouse.move(view.x + view.width / 4, view.y + 80);
  const tooltip = panel(1).locator(".chart-tooltip");
  await waitFor(() => tooltip.isVisible(), "the inspect tooltip");
  assert.match(await tooltip.textContent(), /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d.*Weight On Bit: 500\.0/);
});

// The canvas's pixels, to compare two drawings of the same data.
const pixels = (n) =>
  canvas(n).evaluate((c) => Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data));

test("live records drawn on their own give the picture a complete redraw gives", async () => {
  // Weight on bit swinging across the axis every 30 s, so each record adds a long segment.
  const from = Date.now() + 25 * MIN;
  const times = spread(from, 24, 30_000);
  for (const [i, t] of times.entries()) await publishAt([t], { weight_on_bit: i % 2 ? 1700 : 300 + i * 20 });
  await waitFor(
    async () => Number(await panel(1).getAttribute("data-drawn-until")) === times.at(-1),
    "the last record on Chart One's canvas",
    20000,
  );
  // A complete draw may have come after the records (a refill of the window): then one more record, a
  // minute on, is drawn on its own over that picture.
  let last = times.at(-1);
  await waitFor(
    async () => {
      if ((await panel(1).getAttribute("data-last-draw")) === "append") return true;
      last += 60_000;
      await publishAt([last], { weight_on_bit: 900 });
      await waitFor(
        async () => Number(await panel(1).getAttribute("data-drawn-until")) === last,
        "that record on the canvas",
      );
      return false;
    },
    "the last record drawn on its own",
    30000,
  );
  const appended = await pixels(1);

  // A scroll of one pixel and back draws the same band again, completely.
  const scroller = panel(1).locator(".chart-scroll");
  const top = await scroller.evaluate((e) => e.scrollTop);
  await scroller.evaluate((e, y) => (e.scrollTop = y + 1), top);
  await waitFor(
    async () => (await panel(1).getAttribute("data-last-draw")) === "complete",
    "a complete draw",
  );
  await scroller.evaluate((e, y) => (e.scrollTop = y), top);
  await page.waitForTimeout(300);
  const complete = await pixels(1);

  assert.equal(appended.length, complete.length);
  let lit = 0;
  let differ = 0;
  for (let i = 0; i < complete.length; i += 4) {
    const green = complete[i + 1] > 60 && complete[i + 1] > complete[i] * 1.5;
    if (green) lit++;
    if ([0, 1, 2].some((j) => Math.abs(appended[i + j] - complete[i + j]) > 60)) differ++;
  }
  assert.ok(lit > 400, `the swinging line is drawn (${lit} green pixels)`);
  // Anti-aliasing where a segment was stroked twice may differ; the lines themselves may not.
  assert.ok(differ < lit * 0.05, `${differ} pixels differ between the two drawings (${lit} green)`);
});

test("moving the window back fills the panels from the recorded history", async () => {
  // Two hours back, weight on bit 1500: a line at three quarters of the width once the window is there.
  const past = spread(start - 2 * 3_600_000, 40, 30_000);
  await publishAt(past, { weight_on_bit: 1500 });
  // Ten minutes down and up again: each move loads the history of the live window, which replaces what the
  // panels held (old records that arrived live among it), so only a history load can bring them back.
  const before = Number(await panel(1).getAttribute("data-window-min"));
  await dashboard.locator('button[title="Down"]').click();
  await dashboard.locator('button[title="UP"]').click();
  await waitFor(
    async () => Number(await panel(1).getAttribute("data-window-min")) === before,
    "the window back where it was",
  );
  await dashboard.getByRole("button", { name: "UP TO.." }).click();
  await dashboard.getByText("2 Hrs Back", { exact: true }).click();
  await waitFor(
    async () => Number(await panel(1).getAttribute("data-window-min")) === before - 2 * 3_600_000,
    "the window two hours back",
  );
  for (const n of [2, 3]) {
    assert.equal(Number(await panel(n).getAttribute("data-window-min")), before - 2 * 3_600_000);
  }
  await waitFor(
    async () => (await colourPixels(1, GREEN, [0.72, 0.78])) > 80,
    "the recorded line at three quarters of Chart One's width",
    20000,
  );
});

test("a go-to message from another window moves every panel and loads that window's history", async () => {
  const target = start - 5 * 3_600_000;
  await publishAt(spread(target + 10 * MIN, 30, 30_000), { weight_on_bit: 1000 });
  gotoWindow.send({
    v: 2,
    id: 1,
    op: "bus.post",
    channel: "goto_channel",
    data: { action: "go_to_date_time", data: new Date(target).toISOString() },
  });
  for (const n of [1, 2, 3]) {
    await waitFor(
      async () => Number(await panel(n).getAttribute("data-window-min")) === target,
      `panel ${n} at the go-to time`,
    );
    assert.equal(Number(await panel(n).getAttribute("data-window-max")), target + 780 * MIN);
  }
  await waitFor(
    async () => (await colourPixels(1, GREEN, [0.47, 0.53])) > 80,
    "the recorded line at half of Chart One's width",
    20000,
  );
});
