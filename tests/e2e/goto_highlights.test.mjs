// The go-to and comments windows end to end in the browser backend: the real program, the test broker and
// comments published as the rig's logger publishes them. Each jump must reach the dashboard window over
// the bus with its date as a Date.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { waitFor } from "./farnook.mjs";
import { RigModel, recordFrom, startLiveDashboard, toolsDir } from "./live.mjs";

const { commentMessage } = await import(join(toolsDir, "rig-simulator/messages.mjs"));

const model = new RigModel({ seed: 11 });

let live;
let page;
let rig;
let dashboard;
let liveRecords;

// The dashboard page's bus delivers each message to an endpoint as a MessageEvent; this records, in every
// window's page, the data of those the test waits for (jumps and comment notices), as the page received it.
function recordBusDeliveries() {
  const Original = window.MessageEvent;
  window.__heard = [];
  window.MessageEvent = class extends Original {
    constructor(type, init) {
      super(type, init);
      const action = init?.data?.action;
      if (typeof action === "string" && /^(go_to_|annotation_)/.test(action)) window.__heard.push(init.data);
    }
  };
}

// What the dashboard window heard with `action`: each message's data described by type, one per endpoint.
const heardInDashboard = (action) =>
  page.frame({ name: "window-dashboard" }).evaluate(
    (wanted) =>
      window.__heard
        .filter((m) => m.action === wanted)
        .map((m) => ({
          isDate: m.data instanceof Date,
          time: m.data instanceof Date ? m.data.getTime() : m.data,
          id: m.data?._id,
        })),
    action,
  );

before(async () => {
  live = await startLiveDashboard({
    tx: "E2EGOTO",
    email: "geologist@example.com",
    initScript: recordBusDeliveries,
  });
  ({ page, rig, dashboard } = live);
  // Records keep coming, as at a rig; the first ones give the dashboard its well id.
  liveRecords = setInterval(() => void rig.well(recordFrom(model)), 500);
});

after(async () => {
  clearInterval(liveRecords);
  await live?.close();
});

const windowFrame = (label) => page.frameLocator(`#window-${label}`);
const hasWindow = async (label) => (await page.locator(`iframe#window-${label}`).count()) > 0;
const windowTitle = async (label) =>
  (await page.locator(`iframe#window-${label}`).getAttribute("title")) ?? "";

async function openFromPlaybackMenu(entry, label) {
  await dashboard.getByRole("button", { name: "UP TO.." }).click();
  await dashboard.getByRole("menuitem", { name: entry }).click();
  await waitFor(() => hasWindow(label), `the ${label} window`);
}

test("go-to: the chosen time reaches the dashboard window as a Date, and the window stays open", async () => {
  await openFromPlaybackMenu("Go To Date/Time...", "goto");
  const goto = windowFrame("goto");
  const field = goto.getByLabel("Date and time");
  await field.click();
  await goto.getByText("time", { exact: true }).waitFor();
  await goto.getByRole("option", { name: "14:00" }).click();
  const shown = await field.inputValue();
  assert.match(shown, /^[A-Z][a-z]+ \d{1,2}, \d{4} 2:00 PM$/);
  await goto.getByRole("button", { name: "Scroll to Date/Time..." }).click();

  await waitFor(
    async () => (await heardInDashboard("go_to_date_time")).length > 0,
    "the jump in the dashboard",
  );
  const [heard] = await heardInDashboard("go_to_date_time");
  assert.equal(heard.isDate, true);
  const chosen = new Date(heard.time);
  assert.deepEqual([chosen.getHours(), chosen.getMinutes(), chosen.getSeconds()], [14, 0, 0]);
  assert.equal(heard.time, Date.parse(shown)); // what the field shows is what was sent
  assert.equal(await hasWindow("goto"), true);
});

test("highlights: the well's comments newest first, as text; Scroll to Comment sends the comment's time", async () => {
  const well = recordFrom(model);
  const base = Date.parse("2026-12-15T10:00:00.000Z");
  const comments = [0, 2, 1].map((hour, n) => {
    const message = commentMessage({ ...well, timestamp: base + hour * 3_600_000 }, n);
    message.data.comment = `<b>Comment ${hour}</b> at hour ${hour}`;
    return message;
  });
  for (const message of comments) await rig.publish("comment/add", message);
  await waitFor(
    async () => (await heardInDashboard("annotation_added")).length >= comments.length * 2,
    "the comments in the dashboard",
  );

  await openFromPlaybackMenu("Scroll to Comments...", "highlights");
  const highlights = windowFrame("highlights");
  const entries = highlights.getByTitle("Scroll to this comment");
  await waitFor(async () => (await entries.count()) === 3, "three comments listed");
  const texts = await entries.allTextContents();
  assert.deepEqual(
    texts.map((t) => t.match(/<b>Comment \d<\/b> at hour \d/)?.[0]),
    ["<b>Comment 2</b> at hour 2", "<b>Comment 1</b> at hour 1", "<b>Comment 0</b> at hour 0"],
  );
  assert.equal(await highlights.locator("b").count(), 0); // rig text is never markup
  assert.match(texts[0], new RegExp(`at a measured depth of ${well.measured_depth} ft`));
  await waitFor(
    async () => /Scroll to Comment\(s\): 3 Comments \/ Highlights!/.test(await windowTitle("highlights")),
    "the count in the window's title",
  );

  await entries.nth(1).getByRole("button", { name: "Comment menu" }).click();
  await highlights.getByRole("menuitem", { name: "Scroll to Comment" }).click();
  await waitFor(
    async () => (await heardInDashboard("go_to_comment")).length > 0,
    "the comment jump in the dashboard",
  );
  const [heard] = await heardInDashboard("go_to_comment");
  assert.deepEqual(heard, { isDate: true, time: base + 3_600_000, id: undefined });
});
