// The chart drawing benchmark (bench/README.md): builds the page, opens it in headless Chromium and prints
// the panels' figures beside ECharts 6 drawing the same data in the same page.
//   node bench/charts/run.mjs [--runs N]
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { readFileSync, existsSync } from "node:fs";
import { extname, join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { launchChromium } from "../../tests/e2e/farnook.mjs";

const here = import.meta.dirname;
const ui = resolve(here, "../../ui");
const out = resolve(here, "../../build/bench-charts");
const { values } = parseArgs({
  options: { runs: { type: "string", default: "15" }, "no-read-back": { type: "boolean", default: false } },
});
const runs = Number(values.runs);

const built = spawnSync("npx", ["vite", "build", "--config", join(here, "vite.config.mjs")], {
  cwd: ui,
  stdio: "inherit",
});
if (built.status !== 0) process.exit(1);

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
const server = createServer((req, res) => {
  const path = join(out, new URL(req.url, "http://x").pathname.replace(/^\/$/, "/index.html"));
  if (!path.startsWith(out) || !existsSync(path)) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" });
  res.end(readFileSync(path));
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  page.on("pageerror", (e) => console.error(e));
  await page.goto(
    `http://127.0.0.1:${server.address().port}/index.html${values["no-read-back"] ? "?flush=0" : ""}`,
  );
  await page.waitForFunction(() => typeof window.runBench === "function");
  const r = await page.evaluate((n) => window.runBench(n), runs);
  const [full, steps, history, baseline] = r.medians;
  const range = (xs) => `${Math.min(...xs).toFixed(1)} to ${Math.max(...xs).toFixed(1)}`;
  console.log(
    `Three panels × 6 series × 23,400 points, 7,500 px plot area, 850 px view, ${runs} runs (Chromium)`,
  );
  console.log(
    `  full redraw, the band in view:  median ${full.toFixed(1)} ms (${range(r.full)})   target ≤ 20 ms`,
  );
  console.log(`  ECharts 6, the whole area:      median ${baseline.toFixed(1)} ms (${range(r.baseline)})`);
  console.log(`  ratio:                          ${(baseline / full).toFixed(1)} ×   target ≥ 5 ×`);
  console.log(
    `  scroll step of 100 px:          median ${steps.toFixed(1)} ms (${range(r.steps)})   target ≤ 16 ms`,
  );
  console.log(`  history answer → drawn (page):  median ${history.toFixed(1)} ms (${range(r.history)})`);
} finally {
  await browser.close();
  server.close();
}
