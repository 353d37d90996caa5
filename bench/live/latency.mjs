// End-to-end latency of the live path: from the rig's publish to the value drawn in the dashboard page.
// The real program (browser backend) in headless Chromium, the loopback test broker in a process of its
// own, records published here at a fixed rate with hook_load = sequence number. A record counts as drawn when
// its point is on Chart One's canvas: the panel notes the time of the latest point each draw puts in view
// (`data-drawn-until`), and the page stamps the next frame after it. The page also notes when each number
// appears in the hook load readout (MutationObserver) and the next frame after it; both clocks are
// the wall clock (performance.timeOrigin + performance.now() on both sides). Then checks that every record
// is in the profile's playback_db_client, and compares the page's JS heap after warm-up with the end.
// With every readout mounted (the side parameter panel shown), it also reports the page's main-thread time per
// record during the run, and the CPU share of the renderer, GPU and farnook processes at one record a second
// beside the same processes with no records (bench/live/cost.mjs).
// With --all-limits every one of the 128 alarm limits is enabled and sound is on before the dashboard opens,
// and the hook load's high limit lies halfway through the run, so every record is checked against all limits
// and one excursion is raised and announced.
// With --cpu-profile FILE the page's JavaScript is sampled from the end of the warm-up to the end of the run:
// the profile goes to FILE (open it in Chromium's DevTools) and the functions with the most time of their
// own are printed.
//   node bench/live/latency.mjs [--duration S] [--rate R] [--warmup S] [--idle S] [--all-limits]
//                               [--cpu-profile FILE] [--trace FILE]
// With --readouts-share N the same run is made again right after with the readouts left out (empty boxes in
// their places: ui/src/dashboard/benchSwitch.ts), and the readouts' own share of the main thread per record is
// the difference; with N above 1, N pairs in turns (the runs after the first in processes of their own, without
// the phases of no records), and the share is the median of the pairs' differences. --without-readouts makes
// a run with them left out; --summary FILE writes a run's figures as JSON.
// BENCH_CSS=FILE adds a style sheet to the dashboard before the records (to weigh a part of the page by
// hiding it), BENCH_TRACE_EXTRA=CATEGORY,... traces more categories with --trace.
// With --trace FILE the renderer's timeline is traced over the same span (style, layout, paint, script, ...):
// the trace goes to FILE and the main thread's time per record is printed by kind of work; the phases with
// no records and at one record a second are traced too (their CPU shares then include the tracing).
import { spawnSync } from "node:child_process";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { performance } from "node:perf_hooks";
import { launchChromium, startFarnook, waitFor } from "../../tests/e2e/farnook.mjs";
import { RigModel, rigPublisher, startLoopbackFeed, walkToDashboard } from "../../tests/e2e/live.mjs";
import { cpuShare, mainThreadMs, rendererMainThreadMs, watchedProcesses } from "./cost.mjs";

const TARGET_MEDIAN_MS = 20;
const TARGET_P99_MS = 100;
// The readouts' own share per record; the page as a whole, charts included, within a quarter of a core.
const TARGET_READOUTS_MS = 3;
const TARGET_CPU_PERCENT = 10;

const { values: a } = parseArgs({
  options: {
    duration: { type: "string", default: "300" },
    rate: { type: "string", default: "10" },
    warmup: { type: "string" },
    idle: { type: "string", default: "60" },
    "all-limits": { type: "boolean", default: false },
    "cpu-profile": { type: "string" },
    trace: { type: "string" },
    "readouts-share": { type: "string" },
    "without-readouts": { type: "boolean", default: false },
    summary: { type: "string" },
  },
});
const durationS = Number(a.duration);
const rate = Number(a.rate);
const TARGET_MAIN_THREAD_MS = 250 / rate;
const count = Math.round(durationS * rate);
const warmupS = Number(a.warmup ?? Math.min(30, durationS / 5));
const idleS = Number(a.idle);
if (!(count > 0) || !(warmupS < durationS))
  throw new Error("need --duration above --warmup and --rate above 0");

const TX = "BENCH1";
const WELL_ID = `bench${Date.now().toString(16)}`.padEnd(24, "0").slice(0, 24);
const now = () => performance.timeOrigin + performance.now();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The functions of a DevTools CPU profile with the most time of their own (ms), summed by name and place.
function topSelfTimes(profile, top = 25) {
  const interval = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    interval.set(profile.samples[i], (interval.get(profile.samples[i]) ?? 0) + ms);
  }
  const byPlace = new Map();
  for (const node of profile.nodes) {
    const { functionName, url, lineNumber } = node.callFrame;
    const place = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}`;
    byPlace.set(place, (byPlace.get(place) ?? 0) + (interval.get(node.id) ?? 0));
  }
  const total = [...byPlace.values()].reduce((x, y) => x + y, 0);
  return { total, top: [...byPlace.entries()].sort((x, y) => y[1] - x[1]).slice(0, top) };
}

// The main thread's time by kind of work in a timeline trace: complete events of the thread that ran the most
// "RunTask", their own time (children subtracted) summed by name.
function timelineByKind(events) {
  const tasks = new Map();
  for (const e of events)
    if (e.name === "RunTask" && e.ph === "X")
      tasks.set(`${e.pid}:${e.tid}`, (tasks.get(`${e.pid}:${e.tid}`) ?? 0) + e.dur);
  const main = [...tasks.entries()].sort((x, y) => y[1] - x[1])[0]?.[0];
  const complete = events
    .filter((e) => e.ph === "X" && `${e.pid}:${e.tid}` === main && e.dur !== undefined)
    .sort((x, y) => x.ts - y.ts || y.dur - x.dur);
  const own = new Map();
  const stack = [];
  for (const e of complete) {
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
    const parent = stack.at(-1);
    if (parent) own.set(parent.name, (own.get(parent.name) ?? 0) - e.dur);
    own.set(e.name, (own.get(e.name) ?? 0) + e.dur);
    stack.push(e);
  }
  return [...own.entries()].map(([name, us]) => [name, us / 1000]).sort((x, y) => y[1] - x[1]);
}

// Layouts a script forced (the trace gives their stack), by the innermost functions that forced them.
function forcedLayouts(events) {
  const by = new Map();
  let count = 0;
  for (const e of events) {
    const stack = e.name === "Layout" ? e.args?.beginData?.stackTrace : undefined;
    if (!stack?.length) continue;
    count++;
    const where = stack
      .slice(0, 3)
      .map((f) => `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}:${f.lineNumber}`)
      .join(" < ");
    by.set(where, (by.get(where) ?? 0) + 1);
  }
  return { count, by: [...by.entries()].sort((x, y) => y[1] - x[1]) };
}

const TRACE_CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "disabled-by-default-devtools.timeline.stack",
  "v8.execute",
  "blink",
  "cc",
  "gpu",
];

async function startTrace(cdp) {
  await cdp.send("Tracing.start", {
    transferMode: "ReturnAsStream",
    traceConfig: {
      includedCategories: [...TRACE_CATEGORIES, ...(process.env.BENCH_TRACE_EXTRA?.split(",") ?? [])],
    },
  });
}

// Ends the trace, writes it to `file` and gives its events.
async function endTrace(cdp, file) {
  const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.end");
  const { stream } = await done;
  let text = "";
  for (;;) {
    const chunk = await cdp.send("IO.read", { handle: stream, size: 1 << 20 });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, "base64").toString("utf8") : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.send("IO.close", { handle: stream });
  writeFileSync(file, text);
  const parsed = JSON.parse(text);
  return Array.isArray(parsed) ? parsed : parsed.traceEvents;
}

// The main thread's own time by kind of work, per `unit` (a record, a second), and how many frames it drew.
function printByKind(events, units) {
  for (const [name, ms] of timelineByKind(events).slice(0, 20))
    console.log(`  ${(ms / units).toFixed(2).padStart(7)} ms  ${name}`);
  const frames = events.filter((e) => e.name === "ProxyMain::BeginMainFrame" && e.ph === "X").length;
  console.log(`  (${(frames / units).toFixed(2)} main frames each)`);
}

function percentile(sorted, p) {
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// The sequence numbers of the well's recorded records, read with Python's sqlite3 (WAL: readable while the
// program writes).
function recorded(profile) {
  const file = join(profile, "db", "playback_db_client");
  const script = `import json, sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
rows = db.execute("SELECT r.record FROM playback_client c JOIN playback_client_record r ON r.id = c.id WHERE c.well_id = ?", (sys.argv[2],))
print(json.dumps([json.loads(r[0]).get("hook_load") for r in rows]))`;
  const r = spawnSync("python3", ["-c", script, file, WELL_ID], { encoding: "utf8" });
  if (r.status !== 0) return [];
  return JSON.parse(r.stdout);
}

// The page's JS heap after a full collection, in bytes.
async function heap(cdp) {
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  return usedSize;
}

// In every frame, before the page's own code: notes when bridge frames carrying each sequence number arrive
// (the first is the feed's envelope; later ones the bus copies), to split the time between the process and
// the page.
// Typed arrays sized for the run: what the benchmark notes must not grow the page's heap it measures.
function noteBridgeFrames(n) {
  const Native = window.WebSocket;
  const first = new Float64Array(n + 1);
  const count = new Uint16Array(n + 1);
  const number = /hook_load\\*"\s*:\s*(\d+)/;
  window.__bridgeFrames = { first, count };
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (event) => {
        if (typeof event.data !== "string") return;
        const seq = Number(number.exec(event.data)?.[1]);
        if (!seq || seq > n) return;
        if (!first[seq]) first[seq] = performance.timeOrigin + performance.now();
        count[seq]++;
      });
    }
  };
}

const feed = await startLoopbackFeed({ separate: true });
const run = await startFarnook({ args: ["--feed-config", feed.settings] });
const browser = await launchChromium();
const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
await context.addInitScript(noteBridgeFrames, count);
const page = await context.newPage();
await page.goto(run.desktopUrl);
if (a["without-readouts"]) {
  await page.evaluate(() => localStorage.setItem("farnook.bench.withoutReadouts", "1"));
  console.log("(the readouts are left out of this run)");
}
if (a["all-limits"]) {
  const ALARM_PARAMETERS = JSON.parse(
    readFileSync(new URL("../../ui/src/alarms/alarmParameters.json", import.meta.url), "utf8"),
  );
  await page.evaluate(
    ({ parameters, hookHigh }) => {
      const state = { alarm_is_silent: false };
      for (const p of parameters)
        Object.assign(state, { [`${p}_enabled`]: true, [`${p}_min_alarm`]: -1e6, [`${p}_max_alarm`]: 1e6 });
      state.hook_load_max_alarm = hookHigh;
      localStorage.setItem("alarm-min-max-storage", JSON.stringify({ state, version: 0 }));
    },
    { parameters: ALARM_PARAMETERS, hookHigh: Math.round(count / 2) },
  );
  console.log(
    `all ${ALARM_PARAMETERS.length} alarm limits enabled; hook load high limit ${Math.round(count / 2)}`,
  );
}
let failed = false;
try {
  const dashboard = await walkToDashboard(page, { email: "bench@example.com", tx: TX, network: "Pelmar" });
  const status = dashboard.locator('[data-status="connection"]');
  await waitFor(async () => (await status.textContent())?.trim() === "Connected", "Connected", 30000);
  await showEveryReadout(page, dashboard);
  const rig = await rigPublisher(feed, TX);
  const model = new RigModel({ seed: 11, identity: { well_id: WELL_ID, well_name: "Bench-1" } });

  // A first record makes the readouts appear; the observer then watches the strip.
  await rig.well({ ...model.step(1 / rate), hook_load: 0 });
  const frame = page.frame({ name: "window-dashboard" });
  if (process.env.BENCH_CSS)
    await frame.addStyleTag({ content: readFileSync(process.env.BENCH_CSS, "utf8") });
  await waitFor(() => frame.locator('[data-readout="hook_load"]').count(), "the hook load readout", 30000);
  await frame.evaluate((n) => {
    const seen = new Float64Array(n + 1);
    const drawn = new Float64Array(n + 1);
    const stamp = () => performance.timeOrigin + performance.now();
    const readout = () => document.querySelector('[data-readout="hook_load"]');
    const root = readout().closest(".ls-strip") ?? document.body;
    new MutationObserver(() => {
      const v = Number(readout()?.textContent);
      if (!Number.isInteger(v) || v < 1 || v > n || seen[v]) return;
      seen[v] = stamp();
      requestAnimationFrame(() => (drawn[v] = stamp()));
    }).observe(root, { childList: true, characterData: true, subtree: true });
    window.__latency = { seen, drawn };
    // Chart One: [time of the latest point drawn, the frame after that draw].
    // Up to four draws a record are noted (a record, a refill, a scroll), in arrays made once.
    const until = new Float64Array(4 * n + 64);
    const at = new Float64Array(4 * n + 64);
    const chart = { until, at, length: 0 };
    const panel = document.getElementById("chart-one");
    new MutationObserver(() => {
      const drawnUntil = Number(panel.dataset.drawnUntil);
      requestAnimationFrame(() => {
        if (chart.length >= until.length) return;
        until[chart.length] = drawnUntil;
        at[chart.length++] = stamp();
      });
    }).observe(panel, { attributes: true, attributeFilter: ["data-drawn-until"] });
    window.__latency.chart = chart;
    // How Chart One drew: the whole band, or only the segments of appended records.
    const draws = { complete: 0, append: 0 };
    new MutationObserver((changes) => {
      for (const c of changes) draws[c.target.dataset.lastDraw] = (draws[c.target.dataset.lastDraw] ?? 0) + 1;
    }).observe(panel, { attributes: true, attributeFilter: ["data-last-draw"] });
    window.__latency.draws = draws;
  }, count);

  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  let busyStart = null;
  const sent = new Float64Array(count + 1);
  const pointTime = new Float64Array(count + 1);
  let heapAfterWarmup = null;
  console.log(`publishing ${count} records at ${rate}/s (${durationS} s; warm-up ${warmupS} s)...`);
  const t0 = now();
  for (let seq = 1; seq <= count; seq++) {
    const record = { ...model.step(1 / rate), hook_load: seq };
    const due = t0 + ((seq - 1) * 1000) / rate;
    if (due > now()) await sleep(due - now());
    sent[seq] = now();
    pointTime[seq] = new Date(record.timestamp).getTime();
    rig.well(record);
    if (heapAfterWarmup === null && seq >= warmupS * rate) {
      heapAfterWarmup = heap(cdp); // measured while the records keep coming
      await heapAfterWarmup;
      if (a.trace) await startTrace(cdp);
      if (a["cpu-profile"]) {
        await cdp.send("Profiler.enable");
        await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
        await cdp.send("Profiler.start");
      }
      busyStart = {
        ms: await mainThreadMs(cdp),
        cpuMs: rendererMainThreadMs(watchedProcesses(process.pid, run.child.pid)),
        seq,
      };
    }
    if (seq % (rate * 30) === 0) console.log(`  ${seq} records`);
  }
  await sleep(2000);
  if (a["cpu-profile"]) {
    const { profile } = await cdp.send("Profiler.stop");
    writeFileSync(a["cpu-profile"], JSON.stringify(profile));
    const { total, top } = topSelfTimes(profile);
    const records = count - busyStart.seq;
    console.log(`JavaScript profile (${a["cpu-profile"]}), self time per record of ${records}:`);
    for (const [place, ms] of top)
      console.log(
        `  ${(ms / records).toFixed(2).padStart(7)} ms  ${((100 * ms) / total).toFixed(1).padStart(5)} %  ${place}`,
      );
  }
  if (a.trace) {
    const events = await endTrace(cdp, a.trace);
    const records = count - busyStart.seq;
    console.log(`Main thread by kind of work (${a.trace}), own time per record of ${records}:`);
    printByKind(events, records);
    const forced = forcedLayouts(events);
    console.log(`Layouts forced by scripts: ${(forced.count / records).toFixed(2)} a record`);
    for (const [where, n] of forced.by.slice(0, 3)) console.log(`  ${n} × ${where}`);
  }
  const busyPerRecord = ((await mainThreadMs(cdp)) - busyStart.ms) / (count - busyStart.seq);
  const cpuPerRecord =
    (rendererMainThreadMs(watchedProcesses(process.pid, run.child.pid)) - busyStart.cpuMs) /
    (count - busyStart.seq);
  const heapWarm = await heapAfterWarmup;
  const heapEnd = await heap(cdp);

  const { seen, drawn, arrived, frames, chart, draws } = await frame.evaluate(() => ({
    draws: window.__latency.draws,
    chart: Array.from(window.__latency.chart.until.subarray(0, window.__latency.chart.length), (u, i) => [
      u,
      window.__latency.chart.at[i],
    ]),
    seen: Array.from(window.__latency.seen),
    drawn: Array.from(window.__latency.drawn),
    arrived: Array.from(window.__bridgeFrames.first),
    frames: Array.from(window.__bridgeFrames.count),
  }));
  const toPage = [];
  const inPage = [];
  for (let seq = 1; seq <= count; seq++) {
    if (!arrived[seq]) continue;
    toPage.push(arrived[seq] - sent[seq]);
    if (seen[seq]) inPage.push(seen[seq] - arrived[seq]);
  }
  toPage.sort((x, y) => x - y);
  inPage.sort((x, y) => x - y);
  const shown = [];
  const painted = [];
  // A record whose value was replaced by a newer one before it was drawn (two in one frame) counts as
  // drawn when the newer one was; a record never passed counts as lost.
  let superseded = 0;
  let lost = 0;
  let nextSeen = 0;
  let nextDrawn = 0;
  const seenAt = new Array(count + 1);
  const drawnAt = new Array(count + 1);
  for (let seq = count; seq >= 1; seq--) {
    if (seen[seq]) nextSeen = seen[seq];
    if (drawn[seq]) nextDrawn = drawn[seq];
    seenAt[seq] = seen[seq] || nextSeen;
    drawnAt[seq] = drawn[seq] || nextDrawn;
  }
  for (let seq = 1; seq <= count; seq++) {
    if (!seen[seq]) {
      if (seenAt[seq]) superseded += 1;
      else lost += 1;
    }
    if (seenAt[seq]) shown.push(seenAt[seq] - sent[seq]);
    if (drawnAt[seq]) painted.push(drawnAt[seq] - sent[seq]);
  }
  shown.sort((x, y) => x - y);
  painted.sort((x, y) => x - y);
  // On Chart One's canvas: the first frame after a draw whose latest point is at or past the record's time.
  // Records while the panels load history are not plotted (by design), so records before the first draw
  // of the warm-up are left out; after it, a record never drawn counts as lost.
  const onChart = [];
  let chartLost = 0;
  let c = 0;
  const firstDrawn = chart.length ? chart[0][0] : Infinity;
  for (let seq = 1; seq <= count; seq++) {
    if (pointTime[seq] < firstDrawn) continue;
    while (c < chart.length && chart[c][0] < pointTime[seq]) c++;
    if (c < chart.length) onChart.push(chart[c][1] - sent[seq]);
    else chartLost += 1;
  }
  onChart.sort((x, y) => x - y);

  const wanted = new Set(Array.from({ length: count }, (_, i) => i + 1));
  let stored = [];
  await waitFor(
    () => {
      stored = recorded(run.profile).filter((v) => wanted.has(v));
      return new Set(stored).size === count;
    },
    "every record in the database",
    20000,
    500,
  ).catch(() => {});
  const storedCount = new Set(stored).size;
  const cpu = idleS > 0 ? await watchingCost(rig, model, run, cdp) : null;
  await rig.close();

  const ms = (x) => `${x.toFixed(1)} ms`;
  const mb = (x) => `${(x / 1048576).toFixed(1)} MB`;
  const verdict = (ok) => {
    failed ||= !ok;
    return ok ? "ok" : "MISSED";
  };
  const median = percentile(onChart, 50);
  const p99 = percentile(onChart, 99);
  console.log(
    `\nEnd to end, publish → point drawn on Chart One's canvas (${count} records, ${rate}/s, ${durationS} s)`,
  );
  console.log(
    `  median  ${ms(median).padStart(10)}   target ≤ ${TARGET_MEDIAN_MS} ms   ${verdict(median <= TARGET_MEDIAN_MS)}`,
  );
  console.log(
    `  p99     ${ms(p99).padStart(10)}   target ≤ ${TARGET_P99_MS} ms  ${verdict(p99 <= TARGET_P99_MS)}`,
  );
  console.log(`  max     ${ms(onChart.at(-1) ?? NaN).padStart(10)}`);
  console.log(
    `  points drawn ${onChart.length} of ${onChart.length + chartLost}   ${verdict(chartLost === 0)}`,
  );
  console.log(
    `  (hook load readout drawn: median ${ms(percentile(painted, 50))}, p99 ${ms(percentile(painted, 99))}, max ${ms(painted.at(-1) ?? NaN)})`,
  );
  console.log(
    `  (in the DOM, before the frame: median ${ms(percentile(shown, 50))}, p99 ${ms(percentile(shown, 99))})`,
  );
  console.log(
    `  (publish → first bridge frame in the page: median ${ms(percentile(toPage, 50))}, p99 ${ms(percentile(toPage, 99))}; ` +
      `that frame → DOM: median ${ms(percentile(inPage, 50))}, p99 ${ms(percentile(inPage, 99))}; ` +
      `bridge frames carrying a record: ${frames[Math.ceil(count / 2)] ?? "?"})`,
  );
  console.log(
    `  records drawn ${count - lost} of ${count} (${superseded} replaced by a newer one within the same frame)   ${verdict(lost === 0)}`,
  );
  console.log(
    `  (Chart One drew the whole band ${draws.complete} times and only appended segments ${draws.append} times)`,
  );
  console.log(
    `Recorded in playback_db_client: ${storedCount} of ${count}   ${verdict(storedCount === count)}`,
  );
  const growth = heapEnd - heapWarm;
  console.log(
    `JS heap (after a full collection): ${mb(heapWarm)} after warm-up, ${mb(heapEnd)} at the end, growth ${mb(growth)}`,
  );
  const mounted = a["without-readouts"] ? "the readouts left out" : "every readout mounted";
  console.log(
    `Page main thread per record, ${mounted}, ${rate}/s: CPU ${ms(cpuPerRecord)}   target for the whole page ≤ ${ms(TARGET_MAIN_THREAD_MS)}   ${verdict(cpuPerRecord <= TARGET_MAIN_THREAD_MS)}`,
  );
  console.log(
    `  (${cpu ? `of which the page costs with no records at all: ${ms(cpu.idle.mainThreadMsPerSecond / rate)}; ` : ""}` +
      `busy in tasks, wall time from DevTools, grows with the machine's load: ${ms(busyPerRecord)})`,
  );
  if (a.summary) writeFileSync(a.summary, JSON.stringify({ cpuPerRecord, median, p99 }));
  if (cpu) {
    const pct = (share) =>
      `renderer ${share.renderer.toFixed(1)} % + GPU ${share.gpu.toFixed(1)} % + farnook ${share.farnook.toFixed(1)} % = ${share.total.toFixed(1)} %`;
    console.log(`CPU of one core, ${idleS} s each:`);
    const threads = (share) =>
      `    (by thread: ${share.threads.map(([name, p]) => `${name} ${p.toFixed(1)}`).join(", ")})`;
    console.log(`  no records    ${pct(cpu.idle)}`);
    console.log(threads(cpu.idle));
    console.log(
      `  1 record/s    ${pct(cpu.live)}   target ≤ ${TARGET_CPU_PERCENT} %   ${verdict(cpu.live.total <= TARGET_CPU_PERCENT)}`,
    );
    console.log(threads(cpu.live));
  }
  if (a["readouts-share"]) {
    await browser.close();
    await run.stop();
    const shares = [];
    let withThem = { cpuPerRecord };
    for (let pair = 1; pair <= Number(a["readouts-share"]); pair++) {
      if (pair > 1) withThem = runAgain(true);
      const without = runAgain(false);
      shares.push(withThem.cpuPerRecord - without.cpuPerRecord);
      console.log(
        `Pair ${pair}: ${ms(withThem.cpuPerRecord)} with the readouts, ${ms(without.cpuPerRecord)} without: ${ms(shares.at(-1))}`,
      );
    }
    const share = percentile(
      shares.sort((x, y) => x - y),
      50,
    );
    console.log(
      `The readouts' own share of the page's main thread per record (median of ${shares.length}): ${ms(share)}   ` +
        `target ≤ ${TARGET_READOUTS_MS} ms   ${verdict(share <= TARGET_READOUTS_MS)}`,
    );
  }
} finally {
  await browser.close().catch(() => {});
  await run.stop();
  await feed.close();
}
process.exitCode = failed ? 1 : 0;

// The same run in a process of its own, with or without the readouts, and no phases without records; its
// figures.
function runAgain(withReadouts) {
  const file = join(tmpdir(), `farnook-live-run-${process.pid}.json`);
  const args = ["--duration", String(durationS), "--rate", String(rate), "--warmup", String(warmupS)];
  args.push("--idle", "0", "--summary", file, ...(withReadouts ? [] : ["--without-readouts"]));
  console.log(`\nThe same run ${withReadouts ? "with" : "without"} the readouts:`);
  spawnSync(process.execPath, [fileURLToPath(import.meta.url), ...args], { stdio: "inherit" });
  const figures = JSON.parse(readFileSync(file, "utf8"));
  rmSync(file, { force: true });
  return figures;
}

// Shows the side parameter panel, so the twelve cards are drawn besides the card changers, gauges and charts.
async function showEveryReadout(page, dashboard) {
  await dashboard.getByRole("button", { name: "Edit", exact: true }).click();
  const entry = dashboard.getByRole("menuitem", { name: "Show Side Parameter Panel" });
  if (await entry.count()) await entry.click();
  else await page.keyboard.press("Escape");
  // A build without the cards (a baseline run) goes on without them.
  await dashboard
    .locator('[data-card="card 1"]')
    .waitFor({ timeout: 10000 })
    .catch(() => console.log("(this build draws no cards)"));
}

// The CPU of a watching screen: the processes with no records, then at one record a second.
// With --trace FILE each phase's timeline goes to FILE.idle.json and FILE.1s.json, summed per second.
async function watchingCost(rig, model, run, cdp) {
  // Chromium is a child of this process (Playwright starts it), as farnook is.
  const processes = watchedProcesses(process.pid, run.child.pid);
  const idleMainStart = rendererMainThreadMs(processes);
  const traced = async (name, during) => {
    if (!a.trace) return during();
    await startTrace(cdp);
    await during();
    const file = a.trace.replace(/(\.json)?$/, `.${name}.json`);
    const events = await endTrace(cdp, file);
    console.log(`Main thread by kind of work (${file}), own time per second:`);
    printByKind(events, idleS);
  };
  const idle = await cpuShare(processes, () => traced("idle", () => sleep(idleS * 1000)));
  // The renderers' main threads with no records, in ms of CPU per second.
  idle.mainThreadMsPerSecond = (rendererMainThreadMs(processes) - idleMainStart) / idleS;
  const live = await cpuShare(processes, () =>
    traced("1s", async () => {
      for (let i = 0; i < idleS; i++) {
        rig.well({ ...model.step(1), hook_load: count + 1 + i });
        await sleep(1000);
      }
    }),
  );
  return { idle, live };
}
