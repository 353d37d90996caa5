// The chart drawing benchmark (bench/README.md): builds the page, opens it in headless Chromium and prints
// the panels' figures beside ECharts 6 drawing the same data in the same page. With --engine webkitgtk the
// page runs in WebKitGTK instead (the desktop backend's web engine): the distribution's MiniBrowser, full
// screen on a private Xvfb, with the same library the program links.
//   node bench/charts/run.mjs [--runs N] [--no-read-back] [--engine chromium|webkitgtk] [--no-baseline]
//                             [--line-width W]
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { readFileSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { launchChromium } from "../../tests/e2e/farnook.mjs";

const here = import.meta.dirname;
const ui = resolve(here, "../../ui");
const out = resolve(here, "../../build/bench-charts");
const { values } = parseArgs({
  options: {
    runs: { type: "string", default: "15" },
    "no-read-back": { type: "boolean", default: false },
    engine: { type: "string", default: "chromium" },
    "no-baseline": { type: "boolean", default: false },
    // The dashboard's line thickness (Plot Line 1 .. 3).
    "line-width": { type: "string", default: "1.5" },
  },
});
const runs = Number(values.runs);
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
if (!["chromium", "webkitgtk"].includes(values.engine)) throw new Error(`no engine ${values.engine}`);

const built = spawnSync("npx", ["vite", "build", "--config", join(here, "vite.config.mjs")], {
  cwd: ui,
  stdio: "inherit",
});
if (built.status !== 0) process.exit(1);

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
// The figures a page posts (WebKitGTK: no driver reads them from the page).
let posted;
const result = new Promise((ok) => (posted = ok));
const server = createServer((req, res) => {
  if (req.method === "POST" && req.url === "/result") {
    let body = "";
    req.setEncoding("utf8").on("data", (d) => (body += d));
    req.on("end", () => {
      res.writeHead(204).end();
      posted(JSON.parse(body));
    });
    return;
  }
  const path = join(out, new URL(req.url, "http://x").pathname.replace(/^\/$/, "/index.html"));
  if (!path.startsWith(out) || !existsSync(path)) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" });
  res.end(readFileSync(path));
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const query = new URLSearchParams();
if (values["no-read-back"]) query.set("flush", "0");
if (values["no-baseline"]) query.set("baseline", "0");
query.set("lw", values["line-width"]);
const address = `http://127.0.0.1:${server.address().port}/index.html`;

// Chromium: the page driven through playwright-core.
async function inChromium() {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
    page.on("pageerror", (e) => console.error(e));
    await page.goto(`${address}?${query}`);
    await page.waitForFunction(() => typeof window.runBench === "function");
    return await page.evaluate(
      ([n, baseline]) => window.runBench(n, { baseline }),
      [runs, !values["no-baseline"]],
    );
  } finally {
    await browser.close();
  }
}

// WebKitGTK: MiniBrowser full screen on a private Xvfb (1920 × 1080, software drawing as under the test's X
// server); the page runs the benchmark by itself and posts the figures.
async function inWebKitGtk() {
  if (!existsSync(MINIBROWSER)) throw new Error(`no ${MINIBROWSER} (Debian's libwebkit2gtk-4.1-0 ships it)`);
  const { startXvfb } = await import("../../tests/desktop/xscreen.mjs");
  const work = mkdtempSync(join(tmpdir(), "farnook-bench-webkit-"));
  const cleanup = [];
  try {
    const env = await startXvfb({ work, screen: { width: 1920, height: 1080 }, cleanup });
    webkitVersion = execFileSync(MINIBROWSER, ["--version"], { env, encoding: "utf8" }).trim();
    query.set("report", "1");
    query.set("runs", String(runs));
    // Canvases drawn by the CPU, as the program's web views have them (docs/desktop-backend.md).
    const args = [
      "--features=-CanvasUsesAcceleratedDrawing",
      "-f",
      "-p",
      "--enable-write-console-messages-to-stdout=true",
      `${address}?${query}`,
    ];
    const browser = spawn(MINIBROWSER, args, { env, stdio: ["ignore", "inherit", "ignore"] });
    cleanup.push(() => browser.kill("SIGTERM"));
    const ended = new Promise((_, fail) =>
      browser.once("exit", (c) => fail(new Error(`MiniBrowser ended (${c})`))),
    );
    const r = await Promise.race([result, ended]);
    if (r.error) throw new Error(`the page failed: ${r.error}`);
    return r;
  } finally {
    for (const step of cleanup.reverse()) step();
    rmSync(work, { recursive: true, force: true });
  }
}

let webkitVersion = "";
const engineName = () =>
  values.engine === "chromium"
    ? "Chromium"
    : `WebKitGTK ${webkitVersion.replace(/^\D*/, "")}, MiniBrowser under Xvfb`;

try {
  const r = values.engine === "webkitgtk" ? await inWebKitGtk() : await inChromium();
  const [full, steps, history, baseline] = r.medians;
  const range = (xs) => `${Math.min(...xs).toFixed(1)} to ${Math.max(...xs).toFixed(1)}`;
  console.log(
    `Three panels × 6 series × 23,400 points, 7,500 px plot area, 850 px view, ${runs} runs (${engineName()})`,
  );
  console.log(
    `  full redraw, the band in view:  median ${full.toFixed(1)} ms (${range(r.full)})   target ≤ 20 ms`,
  );
  if (r.baseline.length > 0) {
    console.log(`  ECharts 6, the whole area:      median ${baseline.toFixed(1)} ms (${range(r.baseline)})`);
    console.log(`  ratio:                          ${(baseline / full).toFixed(1)} ×   target ≥ 5 ×`);
  }
  console.log(
    `  scroll step of 100 px:          median ${steps.toFixed(1)} ms (${range(r.steps)})   target ≤ 16 ms`,
  );
  console.log(`  history answer → drawn (page):  median ${history.toFixed(1)} ms (${range(r.history)})`);
} finally {
  server.close();
}
