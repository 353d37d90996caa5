// The desktop backend on a private X server (Xvfb, no window manager) from the start to a live dashboard:
// the playback choice, the welcome screen's network and account, "Monitor Live Rig Activities", then
// records from the loopback broker until a screenshot shows the dashboard with its top bar black
// (connected) over drawn content. Input is real pointer and key events (XTest, tests/desktop/xinput.py).
// Where to click is measured on the same pages in Chromium (browser backend, same fonts, same sizes).
// Usage: node live_dashboard.mjs PATH/TO/farnook. Screenshots stay in <binary dir>/desktop-live/.
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, openSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const binaryArg = process.argv[2];
if (!binaryArg) throw new Error("usage: live_dashboard.mjs PATH/TO/farnook");
process.env.FARNOOK_BINARY = resolve(binaryArg);
const { openDesktop, startFarnook, waitFor } = await import("../e2e/farnook.mjs");
const { RigModel, rigPublisher, startLoopbackFeed } = await import("../e2e/live.mjs");

const here = dirname(fileURLToPath(import.meta.url));
const out = join(dirname(process.env.FARNOOK_BINARY), "desktop-live");
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
const work = mkdtempSync(join(tmpdir(), "farnook-desktop-live-"));
const EMAIL = "desk@example.com";
const TX = "DESK01";
const SCREEN = { width: 1600, height: 1000 };
const log = (line) => console.log(`desktop live: ${line}`);

const cleanup = [];
async function finish(code) {
  for (const step of cleanup.reverse()) await Promise.resolve(step()).catch(() => {});
  rmSync(work, { recursive: true, force: true });
  process.exit(code);
}

// --- where to click: the same pages in Chromium ----------------------------------------------------

const center = (box) => ({ x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) });

// Centres of the controls, relative to their window's page, in the order the walk uses them.
async function measure(feed) {
  const run = await startFarnook({ args: ["--feed-config", feed.settings] });
  const { browser, page } = await openDesktop(run);
  try {
    const count = (label) => page.locator(`iframe#window-${label}`).count();
    const at = async (label, locator) => {
      const frame = await page.locator(`iframe#window-${label}`).boundingBox();
      const box = await locator.boundingBox();
      return center({ ...box, x: box.x - frame.x, y: box.y - frame.y });
    };
    await waitFor(() => count("playbackavailable"), "the playback window (Chromium)", 30000);
    const playback = page.frameLocator("#window-playbackavailable");
    const spots = {
      saveAndContinue: await at(
        "playbackavailable",
        playback.getByRole("button", { name: "Save & Continue" }),
      ),
    };
    await playback.getByRole("button", { name: "Save & Continue" }).click();
    await waitFor(() => count("welcome"), "the welcome window (Chromium)");
    const welcome = page.frameLocator("#window-welcome");
    await welcome.getByRole("button", { name: "Edit Config" }).waitFor();
    spots.networkLabel = await at("welcome", welcome.getByText("Tx.Network:"));
    spots.editConfig = await at("welcome", welcome.getByRole("button", { name: "Edit Config" }));
    await welcome.getByRole("button", { name: "Edit Config" }).click();
    spots.email = await at("welcome", welcome.getByLabel("Email Address*"));
    spots.tx = await at("welcome", welcome.getByLabel("Rig Transmission ID*"));
    spots.save = await at("welcome", welcome.getByRole("button", { name: "Save Configuration" }));
    await welcome.getByLabel("Email Address*").fill(EMAIL);
    await welcome.getByLabel("Rig Transmission ID*").fill(TX);
    await welcome.getByRole("button", { name: "Save Configuration" }).click();
    spots.monitor = await at("welcome", welcome.getByRole("button", { name: "Monitor Live Rig Activities" }));
    return spots;
  } finally {
    await browser.close();
    await run.stop();
  }
}

// --- the X server and its windows ------------------------------------------------------------------

async function startXvfb() {
  const displayFile = join(work, "display");
  const fd = openSync(displayFile, "w");
  const args = ["-displayfd", "3", "-screen", "0", `${SCREEN.width}x${SCREEN.height}x24`, "-nolisten", "tcp"];
  const xvfb = spawn("Xvfb", args, { stdio: ["ignore", "ignore", "ignore", fd] });
  cleanup.push(() => xvfb.kill("SIGTERM"));
  const number = await waitFor(
    () => readFileSync(displayFile, "utf8").trim(),
    "Xvfb's display number",
    10000,
  );
  return `:${number}`;
}

const x = (cmd, args, env) =>
  execFileSync(cmd, args, { env, encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });

// The program's mapped top-level windows: { id, title, x, y, width, height }.
function windows(env, pid) {
  const found = [];
  for (const line of x("xwininfo", ["-root", "-children"], env).split("\n")) {
    const id = /^\s+(0x[0-9a-f]+)/.exec(line)?.[1];
    if (!id) continue;
    try {
      if (!x("xprop", ["-id", id, "_NET_WM_PID"], env).includes(`= ${pid}`)) continue;
      const info = x("xwininfo", ["-id", id], env);
      if (!info.includes("IsViewable")) continue;
      const num = (re) => Number(re.exec(info)?.[1]);
      const name = x("xprop", ["-id", id, "_NET_WM_NAME"], { ...env, LC_ALL: "C.UTF-8" });
      found.push({
        id,
        title: /"(.*)"/.exec(name)?.[1] ?? "",
        x: num(/Absolute upper-left X:\s+(-?\d+)/),
        y: num(/Absolute upper-left Y:\s+(-?\d+)/),
        width: num(/Width:\s+(\d+)/),
        height: num(/Height:\s+(\d+)/),
      });
    } catch {
      // the window went away while it was read
    }
  }
  return found;
}

// A screenshot of the whole screen; figures of a region of it through ImageMagick.
function screenshot(env, file) {
  x("import", ["-window", "root", file], env);
  return file;
}
function region(file, w, fx) {
  return x("convert", [
    file,
    "-crop",
    `${w.width}x${w.height}+${w.x}+${w.y}`,
    "+repage",
    "-format",
    fx,
    "info:",
  ]);
}

// --- the walk --------------------------------------------------------------------------------------

async function main() {
  const feed = await startLoopbackFeed();
  cleanup.push(() => feed.close());
  const spots = await measure(feed);
  log(`measured the controls in Chromium: ${JSON.stringify(spots)}`);

  const display = await startXvfb();
  const home = join(work, "home");
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    NO_AT_BRIDGE: "1",
  };
  for (const d of [env.XDG_CONFIG_HOME, env.XDG_DATA_HOME, env.XDG_CACHE_HOME])
    mkdirSync(d, { recursive: true });
  log(`X server on ${display}`);

  const logFile = openSync(join(out, "farnook.log"), "w");
  const args = ["--backend", "gtk", "--profile", join(work, "profile"), "--feed-config", feed.settings];
  const app = spawn(process.env.FARNOOK_BINARY, args, { env, stdio: ["ignore", logFile, logFile] });
  let ended = false;
  app.once("exit", () => (ended = true));
  cleanup.push(() => ended || app.kill("SIGTERM"));

  const input = (...commands) => x("python3", [join(here, "xinput.py"), ...commands], env);
  const windowTitled = (title, timeoutMs = 30000) =>
    waitFor(
      () => {
        if (ended) throw new Error(`farnook ended while waiting for "${title}"`);
        return windows(env, app.pid).find((w) => w.title === title);
      },
      `a window titled "${title}"`,
      timeoutMs,
      200,
    );
  // Waits until the window's page is drawn (more than one colour), then clicks `spot` in it.
  const drawn = (w, what) =>
    waitFor(
      () => Number(region(screenshot(env, join(work, "shot.png")), w, "%k")) > 1,
      `${what} to be drawn`,
      20000,
      300,
    );
  const click = (w, spot) => `click:${w.x + spot.x},${w.y + spot.y}`;

  const playback = await windowTitled("Korvane® Cloud Playback");
  await drawn(playback, "the playback window");
  await new Promise((r) => setTimeout(r, 500));
  input(click(playback, spots.saveAndContinue));
  log("playback: Save & Continue");

  const welcome = await windowTitled("Welcome");
  await drawn(welcome, "the welcome window");
  await new Promise((r) => setTimeout(r, 1000));
  // The label focuses the network list without opening it; Down picks the second network (Pelmar).
  input(click(welcome, spots.networkLabel), "key:Down", "sleep:300");
  input(click(welcome, spots.editConfig), "sleep:500");
  input(click(welcome, spots.email), `type:${EMAIL}`, click(welcome, spots.tx), `type:${TX}`, "sleep:200");
  input(click(welcome, spots.save), "sleep:500");
  screenshot(env, join(out, "welcome.png"));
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
      const file = screenshot(env, join(out, "dashboard.png"));
      const topMean = Number(region(file, band, "%[fx:mean]"));
      const topRed = Number(region(file, band, "%[fx:mean.r]")) - Number(region(file, band, "%[fx:mean.g]"));
      const topColours = Number(region(file, band, "%k"));
      const colours = Number(region(file, dashboard, "%k"));
      last = { topMean, topRed, topColours, colours };
      return topMean < 0.12 && topRed < 0.1 && topColours > 8 && colours > 200;
    },
    `a connected, drawn dashboard (last: ${JSON.stringify(last)})`,
    45000,
    1000,
  ).catch((e) => {
    throw new Error(`${e.message}; last screenshot ${JSON.stringify(last)} in ${out}/dashboard.png`);
  });
  log(`dashboard drawn and connected: ${JSON.stringify(last)}, screenshot ${out}/dashboard.png`);

  // Live: records keep changing what is drawn (readouts, the "Updated:" time).
  await new Promise((r) => setTimeout(r, 3000));
  const later = screenshot(env, join(out, "dashboard-later.png"));
  // compare prints the count of differing pixels on stderr (and exits 1 when there are any).
  const differing = spawnSync("compare", ["-metric", "AE", join(out, "dashboard.png"), later, "null:"], {
    encoding: "utf8",
  }).stderr.trim();
  assert.ok(Number(differing) > 0, "the dashboard did not change in 3 s of records");
  log(`${differing} pixels changed in 3 s of records`);
  assert.ok(
    feed.clients.some((c) => c.id.startsWith(EMAIL)),
    "farnook connected to the broker",
  );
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
