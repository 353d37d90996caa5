// The desktop backend on a private X server (Xvfb, no window manager) from the start to a live dashboard:
// the playback choice, the welcome screen's network and account, "Monitor Live Rig Activities", then
// records from the loopback broker until a screenshot shows the dashboard with its top bar black
// (connected) over drawn content; the side parameter panel through the Edit menu; the About box opens from the
// top bar and closes from its button. Then recorded history: records stored before this run, an hour back,
// are drawn on Chart One once the view is moved back an hour ("UP TO.." > "1 Hr Back"), which only a history
// request through WebKitGTK (its base64 column frames over the bridge) can bring; the pixels of Chart One's
// plot must show the recorded pump pressure as a tall green line. Last, the screens kept as screenshots to be
// looked at: the right column's other views (its <select>, a GTK popup menu), the Alarm limits and the
// pelmora chromatograph windows from the Edit menu.
// Input is real pointer and key events (XTest, tests/desktop/xinput.py). Where to click is measured on the
// same pages in Chromium (browser backend, same fonts, the same screen size).
// Usage: node live_dashboard.mjs PATH/TO/farnook. Screenshots stay in <binary dir>/desktop-live/ (at another
// screen size, FARNOOK_DESKTOP_SCREEN=1366x768, in desktop-live/1366x768/).
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";

const binaryArg = process.argv[2];
if (!binaryArg) throw new Error("usage: live_dashboard.mjs PATH/TO/farnook");
process.env.FARNOOK_BINARY = resolve(binaryArg);
const { connectBridge, openDesktop, startFarnook, waitFor } = await import("../e2e/farnook.mjs");
const { RigModel, rigPublisher, startLoopbackFeed } = await import("../e2e/live.mjs");
const X = await import("./xscreen.mjs");

const EMAIL = "desk@example.com";
const TX = "DESK01";
const DEFAULT_SCREEN = "1600x1000";
// FARNOOK_DESKTOP_SCREEN=1366x768 runs the walk on another screen size (to look at the screenshots).
const screenName = process.env.FARNOOK_DESKTOP_SCREEN ?? DEFAULT_SCREEN;
const [screenWidth, screenHeight] = screenName.split("x").map(Number);
const SCREEN = { width: screenWidth, height: screenHeight };

const live = join(dirname(process.env.FARNOOK_BINARY), "desktop-live");
const out = screenName === DEFAULT_SCREEN ? live : join(live, screenName);
mkdirSync(out, { recursive: true });
// This size's screenshots and log go; those of other sizes (subfolders) stay.
for (const entry of readdirSync(out, { withFileTypes: true }))
  if (entry.isFile()) rmSync(join(out, entry.name));
const work = mkdtempSync(join(tmpdir(), "farnook-desktop-live-"));
const log = (line) => console.log(`desktop live: ${line}`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const cleanup = [];
async function finish(code) {
  for (const step of cleanup.reverse()) await Promise.resolve(step()).catch(() => {});
  rmSync(work, { recursive: true, force: true });
  process.exit(code);
}

// --- recorded history ------------------------------------------------------------------------------

// Stored before the desktop run on its profile, through the recorder (the bridge's store.record, as the
// dashboard hands on each record): a record every 30 s from 58 to 20 minutes before the walk starts, of the
// live rig's well, its pump pressure (Chart One's first series, 0 .. 1000) at 500 all along.
const HISTORY = { fromMin: 58, toMin: 20, everyS: 30, pumpPressure: 500 };

// The number of records of the well stored in the profile (SQLite in WAL mode: readable while farnook runs).
function storedCount(profile, wellId) {
  const script = `import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
print(db.execute("SELECT count(*) FROM playback_client WHERE well_id = ?", (sys.argv[2],)).fetchone()[0])`;
  const r = spawnSync("python3", ["-c", script, join(profile, "db", "playback_db_client"), wellId], {
    encoding: "utf8",
  });
  return r.status === 0 ? Number(r.stdout) : 0;
}

async function recordHistory(run) {
  const start = Date.now() - HISTORY.fromMin * 60_000;
  const model = new RigModel({ seed: 9, startMs: start });
  const recorder = await connectBridge(run, { label: "dashboard" });
  let count = 0;
  let wellId;
  for (let t = start; t <= Date.now() - HISTORY.toMin * 60_000; t += HISTORY.everyS * 1000) {
    const record = { ...model.step(HISTORY.everyS), pump_pressure: HISTORY.pumpPressure };
    wellId = record.well_id;
    recorder.send({ v: 2, op: "store.record", record });
    count++;
  }
  await waitFor(() => storedCount(run.profile, wellId) >= count, `${count} recorded records`, 30000, 250);
  recorder.close();
  return count;
}

// --- where to click: the same pages in Chromium ----------------------------------------------------

const center = (box) => ({ x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) });

// Boxes and centres of the controls, relative to their window's page, in the order the walk uses them. The
// page takes the X screen's size as its screen, and the dashboard (maximised) fills the page above the strip of
// windows: as on X, where it is as large as the screen.
const WINDOW_STRIP_HEIGHT = 32; // ui/src/desktop/state.ts
async function measure(feed, profile) {
  const run = await startFarnook({ profile, keepProfile: true, args: ["--feed-config", feed.settings] });
  const viewport = { width: SCREEN.width, height: SCREEN.height + WINDOW_STRIP_HEIGHT };
  const { browser, page } = await openDesktop(run, { viewport, screen: SCREEN });
  try {
    const recorded = await recordHistory(run);
    log(`${recorded} records stored an hour back, before the walk`);
    const count = (label) => page.locator(`iframe#window-${label}`).count();
    const boxOf = async (label, locator) => {
      const frame = await page.locator(`iframe#window-${label}`).boundingBox();
      const box = await locator.boundingBox();
      const at = { x: box.x - frame.x, y: box.y - frame.y, width: box.width, height: box.height };
      return Object.fromEntries(Object.entries(at).map(([k, v]) => [k, Math.round(v)]));
    };
    const at = async (label, locator) => center(await boxOf(label, locator));
    await waitFor(() => count("playbackavailable"), "the playback window (Chromium)", 30000);
    const playback = page.frameLocator("#window-playbackavailable");
    const saveAndContinue = playback.getByRole("button", { name: "Save & Continue" });
    const spots = { saveAndContinue: await at("playbackavailable", saveAndContinue) };
    await saveAndContinue.click();
    await waitFor(() => count("welcome"), "the welcome window (Chromium)");
    const welcome = page.frameLocator("#window-welcome");
    await welcome.getByRole("button", { name: "Edit Config" }).waitFor();
    spots.network = await boxOf("welcome", welcome.locator("#tx_network"));
    spots.editConfig = await at("welcome", welcome.getByRole("button", { name: "Edit Config" }));
    spots.identity = await boxOf("welcome", welcome.locator(".welcome-identity"));
    await welcome.getByRole("button", { name: "Edit Config" }).click();
    spots.email = await boxOf("welcome", welcome.getByLabel("Email Address*"));
    spots.form = await boxOf("welcome", welcome.locator("form.welcome-identity"));
    await welcome.locator("#tx_network").selectOption("Pelmar");
    await welcome.getByLabel("Email Address*").fill(EMAIL);
    await welcome.getByLabel("Rig Transmission ID*").fill(TX);
    await welcome.getByRole("button", { name: "Save Configuration" }).click();
    spots.monitor = await at("welcome", welcome.getByRole("button", { name: "Monitor Live Rig Activities" }));
    await welcome.getByRole("button", { name: "Monitor Live Rig Activities" }).click();
    await waitFor(() => count("dashboard"), "the dashboard window (Chromium)");
    const dashboard = page.frameLocator("#window-dashboard");
    const menuEntry = async (menu, name, { click = false } = {}) => {
      await dashboard.getByRole("button", { name: menu, exact: true }).click();
      const entry = dashboard.getByRole("menuitem", { name, exact: true });
      const spot = await at("dashboard", entry);
      if (click) await entry.click();
      else await page.keyboard.press("Escape");
      await entry.waitFor({ state: "detached" });
      return spot;
    };
    spots.edit = await at("dashboard", dashboard.getByRole("button", { name: "Edit", exact: true }));
    // The Edit menu (a Floating UI list) shows the side parameter panel, so the cards are drawn too.
    spots.showPanel = await menuEntry("Edit", "Show Side Parameter Panel", { click: true });
    spots.about = await at("dashboard", dashboard.getByRole("button", { name: "About", exact: true }));
    await dashboard.getByRole("button", { name: "About", exact: true }).click();
    await waitFor(() => count("customabout"), "the about window (Chromium)");
    const closeAbout = page.frameLocator("#window-customabout").getByText("Close");
    spots.closeAbout = await at("customabout", closeAbout);
    await closeAbout.click();
    await waitFor(async () => (await count("customabout")) === 0, "the about window to close (Chromium)");
    spots.chartOne = await boxOf("dashboard", dashboard.locator("#chart-one .chart-view"));
    // The six dials, as laid out with the side panel shown (the grid's columns follow its room).
    spots.gauges = [];
    for (let i = 0; i < 6; i++)
      spots.gauges.push(await boxOf("dashboard", dashboard.locator(".gauge").nth(i)));
    spots.upTo = await at("dashboard", dashboard.getByRole("button", { name: "UP TO..", exact: true }));
    spots.hourBack = await menuEntry("UP TO..", "1 Hr Back");
    spots.viewSelect = await at("dashboard", dashboard.locator(".shell-view-select"));
    spots.rightPanel = await boxOf("dashboard", dashboard.locator(".shell-right-panel"));
    spots.pelmora = await menuEntry("Edit", "Pelmora™ Chromatograph...");
    spots.alarmLimits = await menuEntry("Edit", "Alarm Limits...");
    spots.file = await at("dashboard", dashboard.getByRole("button", { name: "File", exact: true }));
    spots.exportData = await menuEntry("File", "Export Data...", { click: true });
    await waitFor(() => count("export"), "the export window (Chromium)");
    const exportWindow = page.frameLocator("#window-export");
    spots.exportButton = await at("export", exportWindow.getByRole("button", { name: "Export..." }));
    return spots;
  } finally {
    await browser.close();
    await run.stop();
  }
}

// --- the walk --------------------------------------------------------------------------------------

async function main() {
  const feed = await startLoopbackFeed();
  cleanup.push(() => feed.close());
  const profile = join(work, "profile");
  cleanup.push(() => rmSync(profile, { recursive: true, force: true }));
  const spots = await measure(feed, profile);
  log(`measured the controls in Chromium: ${JSON.stringify(spots)}`);

  const env = await X.startXvfb({ work, screen: SCREEN, cleanup });
  log(`X server on ${env.DISPLAY}, screen ${screenName}`);

  const logFile = openSync(join(out, "farnook.log"), "w");
  const args = ["--backend", "gtk", "--profile", profile, "--feed-config", feed.settings];
  const app = spawn(process.env.FARNOOK_BINARY, args, { env, stdio: ["ignore", logFile, logFile] });
  let ended = false;
  app.once("exit", () => (ended = true));
  cleanup.push(() => ended || app.kill("SIGTERM"));

  const input = (...commands) => X.input(env, ...commands);
  const shot = (name) => X.screenshot(env, join(work, name));
  const keep = (name) => X.screenshot(env, join(out, name));
  // Waits are long: the machine's two cores are shared, and a page under load can take half a minute.
  const windowTitled = (title, timeoutMs = 60000) =>
    waitFor(
      () => {
        if (ended) throw new Error(`farnook ended while waiting for "${title}"`);
        return X.windows(env, app.pid).find((w) => w.title === title);
      },
      `a window titled "${title}"`,
      timeoutMs,
      200,
    );
  const gone = (title) =>
    waitFor(() => !X.windows(env, app.pid).some((w) => w.title === title), `"${title}" to close`, 10000, 200);
  // A window's page is drawn once its area holds more than one colour.
  const drawn = (w, what) =>
    waitFor(() => Number(X.figure(shot("shot.png"), w, "%k")) > 1, `${what} to be drawn`, 60000, 300);
  const click = (w, spot) => `click:${w.x + spot.x},${w.y + spot.y}`;
  const inWindow = (w, box) => ({ ...box, x: w.x + box.x, y: w.y + box.y });
  // Waits until a box of the screen shows something else than `before` (a signature of it).
  const changes = (box, before, what, timeoutMs = 15000) =>
    waitFor(() => X.signature(shot("shot.png"), box) !== before, what, timeoutMs, 200);
  // A GTK popup (a <select>'s list): a new mapped window that was not there before.
  const popup = (before, what) =>
    waitFor(() => X.windows(env).find((w) => !before.has(w.id)), what, 10000, 200);
  const mapped = () => new Set(X.windows(env).map((w) => w.id));

  const playback = await windowTitled("Korvane® Cloud Playback");
  await drawn(playback, "the playback window");
  await sleep(500);
  input(click(playback, spots.saveAndContinue));
  log("playback: Save & Continue");

  // The web view takes key and pointer events in separate queues, each waiting for the page to take the
  // one before: a click can overtake keys typed before it (the end of a typed address once landed in the
  // next field). So every step waits for what the one before it shows.
  const welcome = await windowTitled("Welcome");
  await drawn(welcome, "the welcome window");
  // The network: its list is a GTK popup, driven by keys that GTK takes itself; Down picks the second network
  // (Pelmar), and the list shows it once the page has it.
  const network = inWindow(welcome, spots.network);
  const networkBefore = X.signature(shot("shot.png"), network);
  const before = mapped();
  input(click(welcome, center(spots.network)));
  await popup(before, "the network list");
  input("key:Down", "key:Return");
  await changes(network, networkBefore, "the network list to show the second network");
  // The form: its white fields are drawn, the e-mail field takes focus (drawn), then keys only: the address,
  // Tab, the transmission id, Return (the form's submit). The form is gone once the page has taken them all.
  const form = inWindow(welcome, spots.form);
  input(click(welcome, spots.editConfig));
  await waitFor(() => X.whitePixels(shot("shot.png"), form) > 1000, "the form's fields", 15000, 200);
  const email = inWindow(welcome, spots.email);
  const emailBefore = X.signature(shot("shot.png"), email);
  input(click(welcome, center(spots.email)));
  await changes(email, emailBefore, "the e-mail field to take focus");
  input(`type:${EMAIL}`, "key:Tab", `type:${TX}`, "key:Return");
  await waitFor(() => X.whitePixels(shot("shot.png"), form) < 100, "the form to be saved", 20000, 200);
  keep("welcome.png");
  input(click(welcome, spots.monitor));
  log("welcome: network, account, Monitor Live Rig Activities");

  const dashboard = await windowTitled("Korvane® Farnook");
  log(`dashboard window ${dashboard.width}x${dashboard.height} at ${dashboard.x},${dashboard.y}`);

  // The rig publishes while the dashboard is checked.
  const rig = await rigPublisher(feed, TX);
  cleanup.push(() => rig.close());
  const model = new RigModel({ seed: 5 });
  const timer = setInterval(() => rig.well(model.step(1)), 500);
  cleanup.push(() => clearInterval(timer));

  // Connected: the top bar, a band along the window's top, is black; below it the dashboard is drawn
  // (many colours, not one flat page).
  const band = { ...dashboard, height: 12, y: dashboard.y + 3 };
  let last = {};
  await waitFor(
    () => {
      const file = keep("dashboard.png");
      const topMean = Number(X.figure(file, band, "%[fx:mean]"));
      const topRed =
        Number(X.figure(file, band, "%[fx:mean.r]")) - Number(X.figure(file, band, "%[fx:mean.g]"));
      const topColours = Number(X.figure(file, band, "%k"));
      const colours = Number(X.figure(file, dashboard, "%k"));
      last = { topMean, topRed, topColours, colours };
      return topMean < 0.12 && topRed < 0.1 && topColours > 8 && colours > 200;
    },
    `a connected, drawn dashboard`,
    120000,
    1000,
  ).catch((e) => {
    throw new Error(`${e.message}; last screenshot ${JSON.stringify(last)} in ${out}/dashboard.png`);
  });
  log(`dashboard drawn and connected: ${JSON.stringify(last)}, screenshot ${out}/dashboard.png`);

  // A menu entry is clicked once the list is drawn over the place where it shows.
  const pickFromMenu = async (menu, entry, screenshotName) => {
    const where = { x: dashboard.x + entry.x - 30, y: dashboard.y + entry.y - 4, width: 60, height: 8 };
    const under = X.signature(shot("menu.png"), where);
    input(click(dashboard, menu));
    await changes(where, under, "the menu to be drawn", 30000).catch((e) => {
      keep("menu-not-drawn.png");
      throw new Error(
        `${e.message}: the entry at ${where.x},${where.y}, screenshot ${out}/menu-not-drawn.png`,
      );
    });
    if (screenshotName) {
      await sleep(500);
      keep(screenshotName);
    }
    input(click(dashboard, entry));
  };
  await pickFromMenu(spots.edit, spots.showPanel, "menu-edit.png");
  input("sleep:1500");
  keep("dashboard-cards.png");
  log(`side parameter panel shown through the Edit menu, screenshot ${out}/dashboard-cards.png`);

  // Live: records keep changing what is drawn (readouts, the "Updated:" time).
  await sleep(3000);
  const later = keep("dashboard-later.png");
  // compare prints the count of differing pixels on stderr (and exits 1 when there are any).
  const differing = spawnSync(
    "compare",
    ["-metric", "AE", join(out, "dashboard-cards.png"), later, "null:"],
    {
      encoding: "utf8",
    },
  ).stderr.trim();
  assert.ok(Number(differing) > 0, "the dashboard did not change in 3 s of records");
  log(`${differing} pixels changed in 3 s of records`);
  // Every dial is in the window: the middle of its box holds its labels, needle and value (many colours), not
  // the black of a piece of the page the engine left out of the window's drawing.
  const dialColours = spots.gauges.map((box) => {
    const middle = {
      x: Math.round(dashboard.x + box.x + box.width * 0.2),
      y: Math.round(dashboard.y + box.y + box.height * 0.2),
      width: Math.round(box.width * 0.6),
      height: Math.round(box.height * 0.6),
    };
    return Number(X.figure(later, middle, "%k"));
  });
  assert.ok(
    dialColours.every((colours) => colours > 100),
    `a dial is missing from the window (colours in the middle of each: ${dialColours}), screenshot ${later}`,
  );
  log(`all six dials drawn (colours in the middle of each: ${dialColours})`);
  assert.ok(
    feed.clients.some((c) => c.id.startsWith(EMAIL)),
    "farnook connected to the broker",
  );

  // The About box: frameless, opened from the top bar, closed by its own button.
  input(click(dashboard, spots.about));
  const about = await windowTitled("About");
  await drawn(about, "the about window");
  await sleep(500);
  keep("about.png");
  input(click(about, spots.closeAbout));
  await gone("About");
  assert.ok(
    X.windows(env, app.pid).some((w) => w.title === "Korvane® Farnook"),
    "the dashboard stays open",
  );
  log("about: opened from the top bar and closed by its button");

  // History. Chart One shows now .. 13 h on since the first live record: no recorded record is in view, and
  // the live ones make no long straight line. An hour back, the recorded pump pressure is a vertical line
  // over the ~40 minutes of records, drawn from the history answer.
  const chartOne = inWindow(dashboard, spots.chartOne);
  const tallestBefore = X.tallestGreenColumn(keep("history-before.png"), chartOne);
  assert.ok(tallestBefore < 60, `Chart One shows a green line of ${tallestBefore} px before the view moved`);
  await pickFromMenu(spots.upTo, spots.hourBack, "menu-up-to.png");
  let tallest = 0;
  await waitFor(
    () => {
      tallest = X.tallestGreenColumn(keep("history.png"), chartOne);
      return tallest >= 120;
    },
    "Chart One to draw the recorded pump pressure",
    30000,
    1000,
  ).catch((e) => {
    throw new Error(`${e.message}; tallest green column ${tallest} px in ${out}/history.png`);
  });
  log(
    `history: Chart One drew the recorded pump pressure an hour back, a line of ${tallest} px (${tallestBefore} px before)`,
  );

  // The right column's views, through its <select>: a GTK popup list driven by GTK's own keys.
  const rightPanel = inWindow(dashboard, spots.rightPanel);
  for (const [name, keys] of [
    ["pits", ["key:Down"]],
    ["gasratio", ["key:Down"]],
    ["gauges", ["key:Up", "key:Up"]],
  ]) {
    const panelBefore = X.signature(shot("shot.png"), rightPanel);
    const open = mapped();
    input(click(dashboard, spots.viewSelect));
    await popup(open, "the right column's list of views");
    if (name !== "gauges") keep(`dashboard-${name}-list.png`);
    input(...keys, "key:Return");
    await changes(rightPanel, panelBefore, `the right column to show ${name}`);
    await sleep(1500);
    if (name !== "gauges") keep(`dashboard-${name}.png`);
  }
  log("right column: Mud Pit Tanks and Gas Composition / Gas Ratios shown through its list");

  // The Edit menu's windows.
  for (const [entry, title, file] of [
    [spots.pelmora, "Pelmora™", "pelmora.png"],
    [spots.alarmLimits, "Alarm limits", "alarm-limits.png"],
  ]) {
    await pickFromMenu(spots.edit, entry);
    const w = await windowTitled(title);
    await drawn(w, `the ${title} window`);
    await sleep(1500);
    keep(file);
    log(`${title}: ${w.width}x${w.height} at ${w.x},${w.y}, screenshot ${out}/${file}`);
    X.closeWindows(env, w.id);
    await gone(title);
  }

  // Export through the native save dialog: the chart window in view (an hour back, with the recorded
  // records) as LAS, to a file named in GTK's own file chooser.
  await pickFromMenu(spots.file, spots.exportData);
  const exportWindow = await windowTitled("Export Data...");
  await drawn(exportWindow, "the export window");
  await sleep(1500);
  keep("export.png");
  input(click(exportWindow, spots.exportButton));
  const chooser = await windowTitled("Export Recorded Data");
  await drawn(chooser, "the file chooser");
  await sleep(1000);
  keep("export-file-chooser.png");
  const exported = join(work, "walk-export.las");
  // The name field at the top of the dialog holds the suggested name; a whole path typed there names the
  // folder too. Keys go to the window under the pointer (no window manager gives the focus), so the field is
  // clicked first.
  input(`click:${chooser.x + Math.round(chooser.width / 2)},${chooser.y + 26}`, "sleep:300");
  input("key:ctrl+a", `type:${exported}`, "sleep:300", "key:Return");
  await waitFor(
    () => existsSync(exported) && readFileSync(exported, "utf8").includes("~A"),
    `the export to write ${exported}`,
    60000,
    500,
  ).catch((e) => {
    keep("export-not-written.png");
    throw new Error(`${e.message}; screenshot ${out}/export-not-written.png`);
  });
  const las = readFileSync(exported, "utf8");
  assert.match(las, /^~V/m, "the file starts with its version section");
  const rows = las
    .slice(las.search(/^~A/m))
    .split("\n")
    .slice(1)
    .filter((l) => l.trim() !== "");
  assert.ok(rows.length > 100, `the export holds the recorded rows (${rows.length})`);
  await sleep(1000);
  keep("export-done.png");
  log(`export: ${rows.length} rows written through GTK's file chooser, screenshots export*.png`);
}

main().then(
  () => {
    log("passed");
    return finish(0);
  },
  (e) => {
    console.error(`desktop live: FAILED: ${e.stack ?? e}`);
    try {
      console.error(readFileSync(join(out, "farnook.log"), "utf8").split("\n").slice(-30).join("\n"));
    } catch {
      // no log yet
    }
    return finish(1);
  },
);
