// Export end to end in the browser backend: records from the rig recorded by the running program, then
// File > Export Data... in the dashboard, the export window's choices, the path typed into the page's save
// prompt, progress to "Exported", and the file read back. Also `farnook export` on the same profile while the
// program runs and records.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { binary, waitFor } from "./farnook.mjs";
import { RigModel, startLiveDashboard } from "./live.mjs";

const SHOTS = process.env.FARNOOK_SHOTS; // a folder for screenshots, when looking at the screens
let live;
let page;
let rig;
let dashboard;
let out;
const model = new RigModel({ seed: 5 });
const WELL = "6752f0c4a1b2c3d4e5f60718";
const first = Date.now();

// `farnook export` of the running program's profile: the test's well, from a minute before the first record to
// a minute from now.
function exportWell({ format, params, output }) {
  const range = [
    "--from",
    new Date(first - 60000).toISOString(),
    "--to",
    new Date(Date.now() + 60000).toISOString(),
  ];
  const args = ["--well", WELL, ...range, "--format", format, "--params", params, "--output", output];
  return spawnSync(binary, ["export", "--profile", live.run.profile, ...args], { encoding: "utf8" });
}

function csvRows(file) {
  return readFileSync(file, "utf8").trimEnd().split("\r\n");
}

before(async () => {
  out = mkdtempSync(join(tmpdir(), "farnook-export-e2e-"));
  live = await startLiveDashboard({
    tx: "E2EEXPORT",
    email: "geologist@example.com",
    viewport: { width: 1920, height: 1080 },
  });
  ({ page, rig, dashboard } = live);
  // Records until the program has recorded some: seen by an export of the running program's profile.
  let sent = 0;
  await waitFor(
    async () => {
      await rig.well({
        ...model.step(1),
        well_id: WELL,
        hook_load: 200 + sent,
        timestamp: new Date().toISOString(),
      });
      sent += 1;
      const r = exportWell({ format: "csv", params: "hook-load", output: join(out, "probe.csv") });
      return r.status === 0 && csvRows(join(out, "probe.csv")).length >= 4;
    },
    "records recorded by the running program",
    30000,
    500,
  );
});

after(async () => {
  await live?.close();
  if (out) rmSync(out, { recursive: true, force: true });
});

test("the command line exports from the profile of a running, recording program", () => {
  const file = join(out, "cli.las");
  const r = exportWell({ format: "las", params: "hook-load,hole-depth", output: file });
  assert.equal(r.status, 0, r.stderr);
  const text = readFileSync(file, "utf8");
  assert.match(text, /^ UWI\.\s+6752f0c4a1b2c3d4e5f60718\s+:UNIQUE WELL ID$/m);
  assert.match(text, /^~A TIME HOOK_LOAD HOLE_DEPTH$/m);
});

test("File > Export Data... exports the chosen parameters to the path typed in the page", async () => {
  await dashboard.getByRole("button", { name: "File", exact: true }).click();
  await dashboard.getByRole("menuitem", { name: "Export Data..." }).click();
  await waitFor(() => page.locator("iframe#window-export").count(), "the export window");
  const win = page.frameLocator("#window-export");
  await win.getByText("Export Recorded Data").waitFor();
  // The well comes from the feed; the range from the charts' window, which holds the records just sent.
  await waitFor(async () => (await win.locator(".export-well").textContent()).includes(WELL), "the well id");
  if (SHOTS) await page.screenshot({ path: join(SHOTS, "export-1920.png") });

  await win.getByRole("radio", { name: "CSV" }).check();
  await win.getByRole("radio", { name: "All (196)" }).check();
  await win.getByRole("button", { name: "Export..." }).click();
  const file = join(out, "from the window.csv");
  await win.getByRole("textbox", { name: "File path" }).fill(file);
  if (SHOTS) await page.screenshot({ path: join(SHOTS, "export-prompt-1920.png") });
  await win.getByRole("button", { name: "Save" }).click();

  const status = win.getByRole("status");
  await waitFor(
    async () => /^Exported \d+ rows? to /.test(await status.textContent()),
    "the export to finish",
    30000,
  );
  assert.match(await status.textContent(), new RegExp(`to ${file.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`));
  if (SHOTS) {
    await page.screenshot({ path: join(SHOTS, "export-done-1920.png") });
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.screenshot({ path: join(SHOTS, "export-done-1366.png") });
    await page.setViewportSize({ width: 1920, height: 1080 });
  }

  const rows = csvRows(file);
  assert.equal(rows[0].split(",")[0], "Time (UTC)");
  assert.equal(rows[0].split(",").length, 197);
  assert.ok(rows.length >= 4, `${rows.length - 1} rows`);
  assert.match(rows[1], /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z,/);
  // Nothing else in the folder: no temporary file left behind.
  assert.deepEqual(readdirSync(out).sort(), ["cli.las", "from the window.csv", "probe.csv"]);
});

test("a failed export says why in the window and writes nothing", async () => {
  const win = page.frameLocator("#window-export");
  await win.getByRole("button", { name: "Export..." }).click();
  const file = join(out, "no such folder", "w.csv");
  await win.getByRole("textbox", { name: "File path" }).fill(file);
  await win.getByRole("button", { name: "Save" }).click();
  const status = win.getByRole("status");
  await waitFor(async () => (await status.textContent()).startsWith("Export failed:"), "the failure");
  assert.equal(await status.textContent(), `Export failed: cannot write ${file}: No such file or directory`);
  if (SHOTS) await page.screenshot({ path: join(SHOTS, "export-failed-1920.png") });
  assert.equal(existsSync(join(out, "no such folder")), false);
  // Close leaves the window.
  await win.getByRole("button", { name: "Close" }).click();
  await waitFor(
    async () => (await page.locator("iframe#window-export").count()) === 0,
    "the window to close",
  );
});
