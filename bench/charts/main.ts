// The drawing benchmark's page: three panels × six series × 23,400 points (13 hours, one record every 2 s,
// as a down-sampled history answer) drawn by the panels' own plot, and the same data by ECharts 6 with its
// fastest line settings, in the same page. Each figure includes the browser's rasterisation: a draw is
// timed until a pixel of the canvas has been read back.
import * as echarts from "echarts";
import { TimeLogPlot, type PlotSeries } from "../../ui/src/charts/timeLogPlot";
import { SeriesColumns } from "../../ui/src/charts/seriesColumns";
import { readColumnSet } from "../../ui/src/host/columns";
import { historyArrayOf, CHART_PARAMETERS } from "../../ui/src/charts/parameterTable";

const ROWS = 23_400;
const SERIES = 6;
const AREA = 7500;
const VIEW = 850;
const WIDTH = 400;
const START = Date.UTC(2026, 11, 15, 6, 0, 0);
const STEP = 2000;

function seeded(seed: number) {
  let s = seed;
  return () => (s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32;
}

// A random walk per series, two decimals, within 0..1000.
function makeData(panel: number): Float64Array[] {
  const rand = seeded(panel * 7919);
  const time = Float64Array.from({ length: ROWS }, (_, i) => START + i * STEP);
  const columns = [time];
  for (let s = 0; s < SERIES; s++) {
    const ys = new Float64Array(ROWS);
    let v = 100 + s * 150;
    for (let i = 0; i < ROWS; i++) {
      v = Math.min(1000, Math.max(0, v + (rand() - 0.5) * 8));
      ys[i] = Math.round(v * 100) / 100;
    }
    columns.push(ys);
  }
  return columns;
}

const COLORS = ["#4caf50", "#9c27b0", "#ffeb3b", "#f44336", "#2196f3", "#ee96f3"];
const series = (): PlotSeries[] =>
  COLORS.map((color, i) => ({ key: `s${i}`, name: `Series ${i + 1}`, color, min: 0, max: 1000 }));

const LINE_WIDTH = Number(new URLSearchParams(location.search).get("lw") ?? 1.5);
const READ_BACK = new URLSearchParams(location.search).get("flush") !== "0";
const flush = (canvas: HTMLCanvasElement) => READ_BACK && canvas.getContext("2d")!.getImageData(0, 0, 1, 1);

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// uPlot draws in a microtask after the call that changed it; the figure waits for it and for the pixels.
async function time(run: () => void, canvases: () => HTMLCanvasElement[]): Promise<number> {
  const t0 = performance.now();
  run();
  await Promise.resolve();
  await Promise.resolve();
  canvases().forEach(flush);
  return performance.now() - t0;
}

const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r(null)));

async function repeat(runs: number, run: () => void, canvases: () => HTMLCanvasElement[]): Promise<number[]> {
  const out: number[] = [];
  for (let i = 0; i < runs; i++) {
    await nextFrame();
    out.push(await time(run, canvases));
  }
  return out;
}

interface Ours {
  plots: TimeLogPlot[];
  canvases: HTMLCanvasElement[];
  scrollers: HTMLElement[];
  data: Float64Array[][];
}

function setUpOurs(): Ours {
  const row = document.getElementById("ours")!;
  const plots: TimeLogPlot[] = [];
  const canvases: HTMLCanvasElement[] = [];
  const scrollers: HTMLElement[] = [];
  const data = [1, 2, 3].map(makeData);
  for (let p = 0; p < 3; p++) {
    const panel = document.createElement("div");
    panel.className = "panel";
    const view = document.createElement("div");
    view.className = "view";
    const spacer = document.createElement("div");
    spacer.style.height = `${AREA - VIEW}px`;
    panel.append(view, spacer);
    row.append(panel);
    const plot = new TimeLogPlot(
      view,
      { panel: (p + 1) as 1 | 2 | 3, theme: "Dark Mode", lineWidth: LINE_WIDTH },
      () => ({ markers: [], comments: [], lines: [] }),
    );
    plot.setSize(WIDTH, VIEW);
    const span = ROWS * STEP;
    plot.setBand(START, START + (VIEW / AREA) * span);
    plot.setSeries(series(), data[p]);
    plots.push(plot);
    canvases.push(view.querySelector("canvas")!);
    scrollers.push(panel);
  }
  return { plots, canvases, scrollers, data };
}

function bandAt(top: number): [number, number] {
  const span = ROWS * STEP;
  return [START + (top / AREA) * span, START + ((top + VIEW) / AREA) * span];
}

async function benchOurs(runs: number) {
  const ours = setUpOurs();
  const full = await repeat(
    runs,
    () => ours.plots.forEach((plot, p) => plot.setData(ours.data[p])),
    () => ours.canvases,
  );
  // Scrolling: 100 px a step down the whole area and back.
  const steps: number[] = [];
  let top = 0;
  let dir = 100;
  for (let i = 0; i < runs * 4; i++) {
    if (top + dir > AREA - VIEW || top + dir < 0) dir = -dir;
    top += dir;
    await nextFrame();
    const [min, max] = bandAt(top);
    steps.push(
      await time(
        () => ours.plots.forEach((plot) => plot.setBand(min, max)),
        () => ours.canvases,
      ),
    );
  }
  ours.plots.forEach((plot) => plot.setBand(...bandAt(0)));
  return { full, steps, ours };
}

// ECharts 6, the whole 7,500 px area as one chart per panel (it has no drawing of a band alone), time down
// the vertical axis, six value axes, its fastest line settings: no symbols, no animation, not interactive,
// progressive rendering off so one call draws everything.
function benchBaselineSetup(data: Float64Array[][]) {
  const row = document.getElementById("baseline")!;
  return data.map((columns) => {
    const el = document.createElement("div");
    el.style.width = `${WIDTH}px`;
    el.style.height = `${AREA}px`;
    row.append(el);
    const chart = echarts.init(el, null, { renderer: "canvas", width: WIDTH, height: AREA });
    const option = {
      animation: false,
      grid: { left: 0, right: 0, top: 0, bottom: 0 },
      yAxis: {
        type: "time",
        inverse: true,
        min: START,
        max: START + ROWS * STEP,
        axisLabel: { show: false },
      },
      xAxis: columns.slice(1).map(() => ({ type: "value", min: 0, max: 1000, show: false })),
      series: columns.slice(1).map((ys, s) => ({
        type: "line",
        xAxisIndex: s,
        showSymbol: false,
        symbol: "none",
        silent: true,
        animation: false,
        progressive: 0,
        sampling: "lttb",
        lineStyle: { width: 1.5, color: COLORS[s] },
        data: Array.from(ys, (y, i) => [y, columns[0][i]]),
      })),
    };
    return { chart, option, canvas: () => el.querySelector("canvas")! };
  });
}

async function benchBaseline(data: Float64Array[][], runs: number) {
  const charts = benchBaselineSetup(data);
  return repeat(
    runs,
    () => charts.forEach((c) => c.chart.setOption(c.option, { notMerge: true, lazyUpdate: false })),
    () => charts.map((c) => c.canvas()),
  );
}

// A history answer as it arrives from the engine (packed columns, here all 196 as doubles for 46,800
// records down-sampled to 23,400 rows), applied to the three panels: six columns each read, drawn.
function historyAnswer() {
  const names = ["x", ...CHART_PARAMETERS.map((p) => historyArrayOf(p.key))];
  const bytes = new Float64Array(names.length * ROWS);
  const rand = seeded(42);
  for (let i = 0; i < ROWS; i++) bytes[i] = START + i * STEP;
  for (let c = 1; c < names.length; c++) {
    let v = 500;
    for (let i = 0; i < ROWS; i++) {
      v = Math.min(1000, Math.max(0, v + (rand() - 0.5) * 8));
      bytes[c * ROWS + i] = Math.round(v * 100) / 100;
    }
  }
  return { names, buffer: bytes.buffer };
}

async function benchHistory(ours: Ours, runs: number) {
  const { names, buffer } = historyAnswer();
  const keys = [0, 1, 2].map((p) => CHART_PARAMETERS.slice(p * 6, p * 6 + 6).map((x) => x.key));
  const columns = keys.map((k) => {
    const c = new SeriesColumns();
    c.show(k);
    return c;
  });
  const plotsFor = keys.map((k, p) => {
    ours.plots[p].setSeries(
      k.map((key, i) => ({ key, name: key, color: COLORS[i], min: 0, max: 1000 })),
      columns[p].columns(),
    );
  });
  void plotsFor;
  return repeat(
    runs,
    () => {
      const set = readColumnSet({ names, length: ROWS }, { buffer, byteOffset: 0 });
      columns.forEach((c, p) => {
        c.replace(set.time, (key) => set.column(historyArrayOf(key)));
        ours.plots[p].setData(c.columns());
      });
    },
    () => ours.canvases,
  );
}

declare global {
  interface Window {
    runBench(runs: number, options?: { baseline?: boolean }): Promise<Record<string, number[]>>;
  }
}

window.runBench = async (runs: number, { baseline: withBaseline = true } = {}) => {
  const { full, steps, ours } = await benchOurs(runs);
  const history = await benchHistory(ours, runs);
  const baseline = withBaseline ? await benchBaseline(ours.data, Math.max(3, Math.ceil(runs / 2))) : [];
  return {
    full,
    steps,
    history,
    baseline,
    medians: [median(full), median(steps), median(history), withBaseline ? median(baseline) : Number.NaN],
  };
};

// In a browser that no driver controls (WebKitGTK's MiniBrowser): "?report=1" runs the benchmark once the page
// has loaded and posts the figures, or the error, to the page's server ("runs", "baseline=0" as options).
const query = new URLSearchParams(location.search);
if (query.get("report") === "1") {
  const report = (body: unknown) => fetch("/result", { method: "POST", body: JSON.stringify(body) });
  window
    .runBench(Number(query.get("runs") ?? "15"), { baseline: query.get("baseline") !== "0" })
    .then(report, (error: unknown) => report({ error: String(error) }));
}
