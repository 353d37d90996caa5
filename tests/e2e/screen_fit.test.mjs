// The welcome window fits its content, with its form closed and open. The dashboard on a small screen (1366 × 768) with the side parameter panel shown, in Chromium with the real
// program and live records: the gauge titles and the charts' series names are whole, the dials' numbers are large
// enough to read and stay apart inside their dials, and the gas ratios fit the right column; on a taller screen
// the gas ratios take the height rather than leaving it empty under them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { waitFor } from "./farnook.mjs";
import { RigModel, recordFrom, startLiveDashboard } from "./live.mjs";

// The desktop page shows its strip of windows under the dashboard.
const WINDOW_STRIP_HEIGHT = 32;
const model = new RigModel({ seed: 3 });

let live;
let dashboard;
let publishing;
// Rides on every published record.
let extra = {};

before(async () => {
  live = await startLiveDashboard({
    tx: "E2EFIT",
    email: "fit@example.com",
    viewport: { width: 1366, height: 768 + WINDOW_STRIP_HEIGHT },
    walk: false,
  });
  publishing = setInterval(() => void live.rig.well(recordFrom(model, extra)).catch(() => {}), 500);
});

after(async () => {
  clearInterval(publishing);
  await live?.close();
});

const inDashboard = (fn, arg) => dashboard.locator("html").evaluate(fn, arg);

// The welcome screen's content against its window: the band left under it (its padding and its share of what
// the form closed leaves), and how far it runs past the end.
function welcomeFit(welcome) {
  return welcome.locator("html").evaluate(() => {
    const main = document.querySelector(".welcome");
    const bottom = Math.max(...[...main.children].map((c) => c.getBoundingClientRect().bottom));
    return {
      height: innerHeight,
      below: innerHeight - bottom,
      overflow: document.documentElement.scrollHeight - innerHeight,
    };
  });
}

// The walk to the dashboard is this test's; the ones after it look at the dashboard.
test("the welcome window fits its content, its form closed and open", async () => {
  const windows = live.page;
  await waitFor(
    () => windows.locator("iframe#window-playbackavailable").count(),
    "the playback window",
    30000,
  );
  await windows
    .frameLocator("#window-playbackavailable")
    .getByRole("button", { name: "Save & Continue" })
    .click();
  await waitFor(() => windows.locator("iframe#window-welcome").count(), "the welcome window");
  const welcome = windows.frameLocator("#window-welcome");
  await welcome.getByRole("button", { name: "Edit Config" }).waitFor();
  const closed = await welcomeFit(welcome);
  await welcome.getByRole("button", { name: "Edit Config" }).click();
  await welcome.getByRole("button", { name: "Save Configuration" }).waitFor();
  const open = await welcomeFit(welcome);
  for (const [what, fit] of [
    ["closed", closed],
    ["open", open],
  ]) {
    assert.ok(fit.overflow <= 0, `form ${what}: the content runs ${fit.overflow} px past the window`);
    assert.ok(
      fit.below < fit.height / 8,
      `form ${what}: ${fit.below.toFixed(0)} px of ${fit.height} empty under the content`,
    );
  }
  // On to the dashboard as walkToDashboard (live.mjs) goes from the open form.
  await welcome.locator("#tx_network").selectOption("Pelmar");
  await welcome.getByLabel("Email Address*").fill("fit@example.com");
  await welcome.getByLabel("Rig Transmission ID*").fill("E2EFIT");
  await welcome.getByRole("button", { name: "Save Configuration" }).click();
  await welcome.getByRole("button", { name: "Monitor Live Rig Activities" }).click();
  await waitFor(() => windows.locator("iframe#window-dashboard").count(), "the dashboard window");
  dashboard = windows.frameLocator("#window-dashboard");
  await dashboard.getByRole("button", { name: "Edit", exact: true }).click();
  await dashboard.getByRole("menuitem", { name: "Show Side Parameter Panel" }).click();
  await dashboard.locator("[data-card]").first().waitFor();
  await waitFor(
    async () => (await dashboard.locator(".gauge-value").first().textContent()) !== "0",
    "a record",
  );
});

test("1366 × 768 with the side panel: gauge titles and series names are whole", async () => {
  const cut = await inDashboard(() => {
    const found = [];
    for (const title of document.querySelectorAll(".gauge-title"))
      if (title.scrollWidth > title.clientWidth) found.push(`gauge title ${title.textContent}`);
    // A <select> does not scroll: its shown name is measured in its own font against its room.
    const context = document.createElement("canvas").getContext("2d");
    for (const select of document.querySelectorAll(".chart-select")) {
      const style = getComputedStyle(select);
      context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const name = select.selectedOptions[0]?.textContent ?? "";
      const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      if (context.measureText(name).width > room) found.push(`series ${name}`);
    }
    return { found, titles: document.querySelectorAll(".gauge-title").length };
  });
  assert.equal(cut.titles, 6);
  assert.deepEqual(cut.found, []);
});

test("1366 × 768 with the side panel: all twelve cards and the show/hide line stand above the bottom bar, their texts whole", async () => {
  const grid = await inDashboard(() => {
    const bar = document.querySelector(".shell-bottom-bar").getBoundingClientRect().top;
    const whole = (e) => {
      const range = document.createRange();
      range.selectNodeContents(e);
      const text = range.getBoundingClientRect();
      const box = e.getBoundingClientRect();
      return text.top >= box.top - 0.5 && text.bottom <= box.bottom + 0.5;
    };
    const cards = [...document.querySelectorAll(".card-column .card")].map((card) => ({
      name: card.getAttribute("aria-label") ?? card.dataset.card,
      bottom: card.getBoundingClientRect().bottom,
      whole: [card.querySelector(".card-value-line"), card.querySelector(".card-label-bar")].every(whole),
    }));
    const toggle = document.querySelector(".card-toggle").getBoundingClientRect().bottom;
    return { bar, cards, toggle };
  });
  assert.equal(grid.cards.length, 12);
  for (const card of grid.cards) {
    assert.ok(card.bottom <= grid.bar, `${card.name} runs under the bottom bar`);
    assert.ok(card.whole, `${card.name}: its value or label is cut`);
  }
  assert.ok(grid.toggle <= grid.bar, "the show/hide line runs under the bottom bar");
});

test("1366 × 768 with the side panel: the dials' numbers are large enough to read, apart and inside their dials", async () => {
  const dials = await inDashboard(() =>
    [...document.querySelectorAll(".gauge-dial")].map((dial) => {
      const box = (e) => {
        const r = e.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, height: r.height };
      };
      const labels = [...dial.querySelectorAll("svg text")]
        .filter((t) => getComputedStyle(t).display !== "none")
        .map((t) => ({ text: t.textContent, ...box(t) }));
      return { face: box(dial), labels, value: box(dial.querySelector(".gauge-value")) };
    }),
  );
  assert.equal(dials.length, 6);
  const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  for (const [n, { face, labels, value }] of dials.entries()) {
    // Screen pixels: 11 px of text box is a font of about 10 px.
    assert.ok(labels.length >= 5, `dial ${n + 1}: ${labels.length} labels`);
    for (const label of labels) {
      assert.ok(
        label.height >= 11,
        `dial ${n + 1}: label ${label.text} is ${label.height.toFixed(1)} px high`,
      );
      const inside =
        label.left >= face.left &&
        label.right <= face.right &&
        label.top >= face.top &&
        label.bottom <= face.bottom;
      assert.ok(inside, `dial ${n + 1}: label ${label.text} leaves the dial`);
    }
    assert.ok(value.height >= 13, `dial ${n + 1}: the value is ${value.height.toFixed(1)} px high`);
    for (const [i, a] of labels.entries())
      for (const b of labels.slice(i + 1))
        assert.ok(!overlap(a, b), `dial ${n + 1}: labels ${a.text} and ${b.text} overlap`);
  }
});

// The gas ratio view: how far its content reaches, the room it has, and what it leaves empty: between its last
// row and its footer, and under the footer.
async function gasRatioLayout() {
  await dashboard.locator(".shell-view-select").selectOption("gasratio");
  await dashboard.locator(".gas-panel").waitFor();
  return inDashboard(() => {
    const panel = document.querySelector(".shell-right-panel");
    const rows = [...document.querySelectorAll(".gas-panel .gas-row")];
    const lastRow = Math.max(...rows.map((r) => r.getBoundingClientRect().bottom));
    const footer = document.querySelector(".gas-footer").getBoundingClientRect();
    const room = panel.getBoundingClientRect();
    return {
      overflow: panel.scrollHeight - panel.clientHeight,
      room: room.height,
      empty: footer.top - lastRow + (room.bottom - footer.bottom),
    };
  });
}

test("1366 × 768 with the side panel: a value too wide for its box is drawn smaller, whole and inside it", async () => {
  const huge = -98765432.125;
  const fields = ["return_flow", "pit_1_volume", "hook_load", "pump_pressure", "measured_depth", "bit_depth"];
  extra = Object.fromEntries(fields.map((f) => [f, huge]));
  try {
    await waitFor(
      () =>
        inDashboard(() =>
          document.querySelector('[data-readout="measured_depth"]')?.textContent.includes("98"),
        ),
      "the long values",
    );
    await new Promise((r) => setTimeout(r, 600)); // one more showing of the readouts, and a frame
    const values = await inDashboard(() =>
      [...document.querySelectorAll("[data-readout-value], .ls-header-value")]
        .filter((e) => e.textContent.includes("98765"))
        .map((e) => {
          const range = document.createRange();
          range.selectNodeContents(e);
          const text = range.getBoundingClientRect();
          // The card's line or the header box: what the value must stay inside.
          const room = (
            e.closest(".card-value-line") ??
            e.closest(".ls-header-box") ??
            e
          ).getBoundingClientRect();
          const style = getComputedStyle(e);
          return {
            text: e.textContent,
            inside: text.left >= room.left - 0.5 && text.right <= room.right + 0.5,
            fit: Number(style.getPropertyValue("--fit") || 1),
            clipped: style.overflow !== "visible" || style.textOverflow !== "clip",
          };
        }),
    );
    assert.ok(values.length >= 6, `long values shown: ${JSON.stringify(values)}`);
    for (const v of values) {
      assert.ok(v.inside, `${v.text} runs out of its box: ${JSON.stringify(values)}`);
      assert.ok(!v.text.includes("…") && !v.clipped, `${v.text} is cut`);
    }
    // The cards of the side panel are too narrow for it at their own size.
    assert.ok(
      values.some((v) => v.fit < 1),
      `no value was drawn smaller: ${JSON.stringify(values)}`,
    );
  } finally {
    extra = {};
  }
});

test("the gas ratios fit the right column at 1366 × 768 and take the height of a 1600 × 1000 screen", async () => {
  const small = await gasRatioLayout();
  assert.ok(small.overflow <= 0, `the gas ratios overflow their view by ${small.overflow} px`);
  await live.page.setViewportSize({ width: 1600, height: 1000 + WINDOW_STRIP_HEIGHT });
  let tall;
  await waitFor(
    async () => (tall = await gasRatioLayout()).room > small.room + 100,
    "the right column to grow with the window",
  );
  assert.ok(tall.overflow <= 0, `the gas ratios overflow their view by ${tall.overflow} px at 1600 × 1000`);
  assert.ok(
    tall.empty < tall.room * 0.15,
    `${tall.empty.toFixed(0)} px left empty in a ${tall.room.toFixed(0)} px view`,
  );
  await dashboard.locator(".shell-view-select").selectOption("gauges");
});
