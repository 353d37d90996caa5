// The start-up chain as a user walks it in the browser backend: splash → playback choice → welcome →
// dashboard, and what the welcome screen stores, across a restart of the program.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { binary, freePort, launchChromium, waitFor, within } from "./farnook.mjs";

const ADDRESS =
  /^farnook: open (http:\/\/127\.0\.0\.1:\d+\/desktop\.html\?token=[0-9a-f]{32}) in a web browser$/m;
const APP_INFO = "app-info-storage-360";

// Local storage belongs to the browser and to the page's origin, so a restart keeps it only on the same
// port with the same browser profile: both runs use one port and one browser context.
async function startOn(port, profile) {
  const child = spawn(binary, ["--backend", "browser", "--port", String(port), "--profile", profile], {
    cwd: tmpdir(),
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.setEncoding("utf8").on("data", (d) => (output += d));
  child.stderr.setEncoding("utf8").on("data", (d) => (output += d));
  const exit = new Promise((ok) => child.on("exit", ok));
  const match = await waitFor(() => ADDRESS.exec(output), `the address line (${output})`, 20000, 50);
  return {
    desktopUrl: match[1],
    output: () => output,
    stop: async () => {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await within(exit, 5000, "the program to end");
    },
  };
}

const profile = mkdtempSync(join(tmpdir(), "farnook-e2e-"));
let port;
let browser;
let page;
let run;

before(async () => {
  port = await freePort();
  browser = await launchChromium();
  const context = await browser.newContext({
    viewport: { width: 1400, height: 900 },
  });
  page = await context.newPage();
});

after(async () => {
  await browser?.close();
  await run?.stop().catch(() => {});
  rmSync(profile, { recursive: true, force: true });
});

const frameOf = (label) => page.frameLocator(`#window-${label}`);
const count = (label) => page.locator(`iframe#window-${label}`).count();

async function appInfo(label) {
  return waitFor(async () => {
    try {
      const text = await page
        .frame({ name: `window-${label}` })
        ?.evaluate((key) => localStorage.getItem(key), APP_INFO);
      return text ? JSON.parse(text).state : null;
    } catch {
      return null; // the frame is still loading
    }
  }, `the stored app info seen by ${label}`);
}

// From the program's start to the welcome window, as the user clicks through.
async function throughToWelcome() {
  await page.goto(run.desktopUrl);
  await waitFor(() => count("playbackavailable"), "the playback window", 20000);
  await frameOf("playbackavailable").getByRole("button", { name: "Save & Continue" }).click();
  await waitFor(() => count("welcome"), "the welcome window");
  await waitFor(async () => (await count("playbackavailable")) === 0, "the playback window to close");
  await frameOf("welcome").getByRole("button", { name: "Edit Config" }).waitFor();
}

test("splash → playback → welcome → dashboard, carrying what welcome stored", async () => {
  run = await startOn(port, profile);
  await throughToWelcome();
  const welcome = frameOf("welcome");

  const first = await appInfo("welcome");
  assert.match(first.unique_client_identifier, /^farnook_[0-9a-f]{8}$/);

  await welcome.getByRole("button", { name: "Edit Config" }).click();
  await welcome.getByLabel("Your name").fill("Ada Rig");
  await welcome.getByLabel("Email Address*").fill("ada@rig");
  await welcome.getByLabel("Rig Transmission ID*").fill("TX-42");
  await welcome.getByRole("button", { name: "Save Configuration" }).click();
  // No dot after "@": nothing stored, the form stays as typed.
  assert.equal(await welcome.getByLabel("Email Address*").inputValue(), "ada@rig");
  const refused = await appInfo("welcome");
  assert.deepEqual([refused.full_name, refused.email_address, refused.transmission_id], ["", "", ""]);

  await welcome.getByLabel("Email Address*").fill("Ada@Rig.example");
  await welcome.getByRole("button", { name: "Save Configuration" }).click();
  await welcome.getByText("Ada@Rig.example").waitFor();

  await welcome.getByRole("button", { name: "Monitor Live Rig Activities" }).click();
  await waitFor(() => count("dashboard"), "the dashboard window");
  await waitFor(async () => (await count("welcome")) === 0, "the welcome window to close");

  const seen = await appInfo("dashboard");
  assert.equal(seen.email_address, "Ada@Rig.example");
  assert.equal(seen.full_name, "Ada Rig");
  assert.equal(seen.transmission_id, "TX-42");
  assert.equal(seen.currentView, "full");
  assert.equal(seen.unique_client_identifier, first.unique_client_identifier);
});

test("a restart with the same profile keeps the client identifier and the account", async () => {
  const before = await appInfo("dashboard");
  await run.stop();
  run = await startOn(port, profile);
  await throughToWelcome();
  await frameOf("welcome").getByText("Ada@Rig.example").waitFor();
  const now = await appInfo("welcome");
  assert.equal(now.unique_client_identifier, before.unique_client_identifier);
  assert.match(now.unique_client_identifier, /^farnook_[0-9a-f]{8}$/);
});
