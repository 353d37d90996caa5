// The drawing of one time-log panel with uPlot: time runs down, each shown parameter across on its own value
// range. The tall scrollable plot area is not one tall canvas: the canvas is the size of the view and draws
// only the band of the time window that the view shows, so a redraw costs what the user sees, not 7,500 px.
import "./uplotLocale";
import uPlot from "uplot";
import "uplot/dist/uPlot.min.css";
import { TEN_MINUTES, MINUTE, commentLines, depthMarkerText, tickLabel, ticksBetween } from "./panelRules";

export type ChartTheme = "White Mode" | "Dark Mode";

export interface PlotSeries {
  key: string;
  name: string;
  color: string;
  min: number;
  max: number;
}

export interface PlotComment {
  id: string;
  time: number;
  text: string;
  bgcolor: string;
  fontSize: number;
}

export interface PlotLine {
  id: string;
  time: number;
  label: string;
}

export interface PlotStyle {
  panel: 1 | 2 | 3;
  theme: ChartTheme;
  lineWidth: number;
}

export interface PlotExtras {
  markers: ReadonlyArray<{ x: number; y: number }>;
  comments: readonly PlotComment[];
  lines: readonly PlotLine[];
}

const GRID_GRAY = "gray";
const MINOR_GRID = "rgba(204,204,204,0.2)";

function minorValueGrid(panel: number, theme: ChartTheme): { color: string; width: number } {
  if (theme === "Dark Mode") return { color: MINOR_GRID, width: 0.5 };
  return panel === 1 ? { color: "rgba(204,204,204, 0.1)", width: 1 } : { color: "#E0E0E0", width: 0.9 };
}

export const themeBackground = (theme: ChartTheme) => (theme === "Dark Mode" ? "black" : "whitesmoke");
const themeText = (theme: ChartTheme) => (theme === "Dark Mode" ? "#FFFFFF" : "black");

const timeLabelFont = (px: number) => `bold ${10 * px}px sans-serif`;
const depthMarkerFont = (px: number) => `bold ${13 * px}px sans-serif`;

/** A segment shorter than this on both axes, in device pixels, is not drawn on its own. */
const MIN_SEGMENT_PX = 2;

/**
 * How a line of `width` device pixels is stroked. The canvas's stroker (joins, curves of a wide line) cost ten
 * times a thin line's drawing in both engines: a line up to one pixel wide is stroked as it is; a wider one is
 * drawn as one-pixel lines along an L of the extra width (across, and down), centred on the line, at most half
 * a pixel apart (a pixel apart showed as hatching): a segment in any direction is widened by one arm or both.
 */
export function strokePlan(width: number): {
  width: number;
  offsets: ReadonlyArray<readonly [number, number]>;
} {
  if (!(width > 1)) return { width, offsets: [[0, 0]] };
  const extra = width - 1;
  const steps = Math.ceil(extra * 2);
  const half = extra / 2;
  const offsets: [number, number][] = [[-half, -half]];
  for (let k = 1; k <= steps; k++) {
    const d = (k * extra) / steps - half;
    offsets.push([d, -half], [-half, d]);
  }
  return { width: 1, offsets };
}

/** The path drawn at each of the plan's offsets, as one path. */
function widened(path: Path2D, offsets: ReadonlyArray<readonly [number, number]>): Path2D {
  if (offsets.length === 1) return path;
  const all = new Path2D();
  for (const [e, f] of offsets) all.addPath(path, { a: 1, b: 0, c: 0, d: 1, e, f });
  return all;
}

/**
 * A path builder that skips what cannot be seen: a point closer than 2 device pixels on both axes to the last
 * point drawn is passed over (the line moves on once the values have gone further, so a spike still shows, and
 * the last point is always drawn), and values that are not numbers are stepped over so the line connects
 * across them.
 */
export function bandPath(u: uPlot, seriesIdx: number, idx0: number, idx1: number): uPlot.Series.Paths {
  const xs = u.data[0] as ArrayLike<number>;
  const ys = u.data[seriesIdx] as ArrayLike<number>;
  const key = u.series[seriesIdx].scale as string;
  const sx = u.scales.x;
  const sy = u.scales[key];
  const stroke = new Path2D();
  const empty = { stroke, fill: null, clip: null, band: null, flags: 0 };
  if (sx.min == null || sx.max == null || sy.min == null || sy.max == null || xs.length === 0) return empty;
  const t0 = u.valToPos(sx.min, "x", true);
  const kt = (u.valToPos(sx.max, "x", true) - t0) / (sx.max - sx.min);
  const v0 = u.valToPos(sy.min, key, true);
  const kv = sy.max === sy.min ? 0 : (u.valToPos(sy.max, key, true) - v0) / (sy.max - sy.min);
  const from = Math.max(0, idx0 - 1);
  const to = Math.min(xs.length - 1, idx1 + 1);
  let lastT = 0;
  let lastV = 0;
  let started = false;
  let pending = false;
  let pendingT = 0;
  let pendingV = 0;
  for (let i = from; i <= to; i++) {
    const y = ys[i];
    if (y !== y) continue; // NaN: no value here
    const t = t0 + (xs[i] - sx.min) * kt;
    const v = v0 + (y - sy.min) * kv;
    if (!started) {
      stroke.moveTo(v, t);
      started = true;
    } else {
      const dt = t - lastT;
      const dv = v - lastV;
      if (dt < MIN_SEGMENT_PX && dt > -MIN_SEGMENT_PX && dv < MIN_SEGMENT_PX && dv > -MIN_SEGMENT_PX) {
        pending = true;
        pendingT = t;
        pendingV = v;
        continue;
      }
      stroke.lineTo(v, t);
    }
    lastT = t;
    lastV = v;
    pending = false;
  }
  if (pending) stroke.lineTo(pendingV, pendingT);
  const plan = strokePlan((u.series[seriesIdx].width ?? 1) * uPlot.pxRatio);
  // uPlot strokes with `_width` (CSS pixels) when the builder gives one.
  return {
    ...empty,
    stroke: widened(stroke, plan.offsets),
    _width: plan.width / uPlot.pxRatio,
  } as uPlot.Series.Paths;
}

export class TimeLogPlot {
  private u: uPlot | null = null;
  private series: PlotSeries[] = [];
  private data: Float64Array[] = [new Float64Array(0)];
  private band = { min: 0, max: 1 };
  private size = { width: 300, height: 850 };
  // Rows on the canvas as of the last complete draw or append; live rows past them can be drawn on their own.
  private drawnRows = -1;
  // uPlot's view of the data lags this.data after appends: a complete draw must give it the rows first.
  private dataBehind = false;
  private keptFont: { ctx: CanvasRenderingContext2D; font: string; width: number; height: number } | null =
    null;

  constructor(
    private readonly host: HTMLElement,
    private style: PlotStyle,
    private readonly extras: () => PlotExtras,
    // After each draw: the band drawn, and whether only appended rows were drawn.
    private readonly drawn: (band: { min: number; max: number }, appended: boolean) => void = () => {},
  ) {}

  get instance(): uPlot | null {
    return this.u;
  }

  /** The shown series and their data (time column first); the chart is built again for them. */
  setSeries(series: PlotSeries[], data: Float64Array[]): void {
    this.series = series;
    this.data = data;
    this.build();
  }

  setStyle(style: PlotStyle): void {
    this.style = style;
    this.build();
  }

  /** New data for the same series, drawn at once. */
  setData(data: Float64Array[]): void {
    this.data = data;
    this.dataBehind = false;
    if (!this.u) return;
    this.u.setData(data as uPlot.AlignedData);
    // uPlot's setData puts back the time scale it last drew with, also over a band set earlier in the same task
    // and not drawn yet (a move of the window, then the records that waited outside the view): the band again.
    this.u.setScale("x", { ...this.band });
  }

  /**
   * The same columns with live rows added after row `from`: only the new segments are drawn over what the
   * canvas shows (a live record at 10 a second would otherwise redraw the whole band ten times a second for
   * a line that grows by a fraction of a pixel), then the marks, labels and comments over them again. A
   * complete draw instead when the canvas is not the one the rows before `from` were drawn on.
   */
  appendRows(data: Float64Array[], from: number): void {
    this.data = data;
    const u = this.u;
    if (!u) return;
    if (from !== this.drawnRows || data.length !== u.data.length || from <= 0) {
      this.setData(data);
      return;
    }
    // uPlot keeps the rows for its cursor; its visible row range is only worked out again by a complete
    // draw, which catchUp() prepares.
    u.setData(data as uPlot.AlignedData, false);
    this.dataBehind = true;
    const span = this.drawSegments(u, from);
    this.drawnRows = data[0].length;
    if (span.y1 > span.y0) this.drawOverlay(u, span);
    else this.drawn({ min: u.scales.x.min ?? 0, max: u.scales.x.max ?? 1 }, true);
  }

  /** The time band that the view shows. */
  setBand(min: number, max: number): void {
    this.band = { min, max };
    this.catchUp();
    this.u?.setScale("x", { min, max });
  }

  setSize(width: number, height: number): void {
    if (width <= 0 || height <= 0) return;
    if (width === this.size.width && height === this.size.height && this.u) return;
    this.size = { width, height };
    this.catchUp();
    if (this.u) this.u.setSize({ width, height });
    else this.build();
  }

  redraw(): void {
    if (this.dataBehind) this.catchUp();
    else this.u?.redraw(false, false);
  }

  // Hands uPlot the rows appended since it last drew (a complete draw follows in its microtask).
  private catchUp(): void {
    if (this.dataBehind) this.setData(this.data);
  }

  /** The canvas pixel row of a time, in CSS pixels from the top of the view. */
  timeToPixel(time: number): number {
    return this.u ? this.u.valToPos(time, "x") : Number.NaN;
  }

  pixelToTime(pixel: number): number {
    return this.u ? this.u.posToVal(pixel, "x") : Number.NaN;
  }

  destroy(): void {
    this.u?.destroy();
    this.u = null;
  }

  private build(): void {
    this.u?.destroy();
    this.dataBehind = false;
    this.drawnRows = -1;
    const { lineWidth } = this.style;
    const scales: uPlot.Scales = {
      // Earliest time at the top: the time scale is vertical and runs downwards.
      x: { time: false, ori: 1, dir: -1, auto: false, range: (_u, min, max) => [min, max] },
    };
    for (const s of this.series) {
      // Each value scale must say it is horizontal, or uPlot lays it out along the time scale's direction.
      const range: uPlot.Range.MinMax = [s.min, s.max > s.min ? s.max : s.min + 1];
      scales[s.key] = { ori: 0, dir: 1, auto: false, range: () => range };
    }
    const opts: uPlot.Options = {
      width: this.size.width,
      height: this.size.height,
      padding: [0, 0, 0, 0],
      legend: { show: false },
      select: { show: false, left: 0, top: 0, width: 0, height: 0 },
      cursor: { x: true, y: false, points: { show: false }, drag: { x: false, y: false, setScale: false } },
      scales,
      axes: [{ scale: "x", show: false }],
      series: [
        {},
        ...this.series.map((s): uPlot.Series => ({
          label: s.name,
          scale: s.key,
          stroke: s.color,
          width: lineWidth,
          paths: bandPath,
          points: { show: false },
          spanGaps: true,
        })),
      ],
      hooks: {
        drawClear: [(u) => this.drawBackground(u)],
        draw: [
          (u) => {
            this.drawnRows = u.data[0].length;
            this.drawOverlay(u);
          },
        ],
      },
    };
    // The scale's band is set before the first draw.
    (opts.scales as uPlot.Scales).x.min = this.band.min;
    (opts.scales as uPlot.Scales).x.max = this.band.max;
    this.u = new uPlot(opts, this.data as uPlot.AlignedData, this.host);
    this.u.setScale("x", { ...this.band });
  }

  // Background and grid, under the series.
  private drawBackground(u: uPlot): void {
    const ctx = u.ctx;
    const { left, top, width, height } = u.bbox;
    const { theme, panel } = this.style;
    const px = uPlot.pxRatio;
    ctx.save();
    ctx.fillStyle = themeBackground(theme);
    ctx.fillRect(0, 0, u.ctx.canvas.width, u.ctx.canvas.height);
    const min = u.scales.x.min ?? 0;
    const max = u.scales.x.max ?? 1;
    // Minor time grid every minute, long-dashed; major every ten minutes.
    ctx.lineWidth = 0.5 * px;
    ctx.strokeStyle = MINOR_GRID;
    ctx.setLineDash([8 * px, 3 * px]);
    this.hLines(u, ticksBetween(min, max, MINUTE));
    ctx.setLineDash([]);
    ctx.strokeStyle = GRID_GRAY;
    this.hLines(u, ticksBetween(min, max, TEN_MINUTES));
    // Value grid: 0..100 in steps of 4 (minor) and 20 (major).
    const minor = minorValueGrid(panel, theme);
    ctx.strokeStyle = minor.color;
    ctx.lineWidth = minor.width * px;
    ctx.beginPath();
    for (let g = 0; g <= 100; g += 4) {
      const x = Math.round(left + (g / 100) * width) + 0.5;
      ctx.moveTo(x, top);
      ctx.lineTo(x, top + height);
    }
    ctx.stroke();
    ctx.strokeStyle = GRID_GRAY;
    ctx.lineWidth = 0.5 * px;
    ctx.beginPath();
    for (let g = 0; g <= 100; g += 20) {
      const x = Math.round(left + (g / 100) * width) + 0.5;
      ctx.moveTo(x, top);
      ctx.lineTo(x, top + height);
    }
    ctx.stroke();
    ctx.restore();
  }

  // The font on the canvas outside any saved state; a canvas of a new size starts over with the default one.
  // A complete draw sets it anyway (its one layout is not per record).
  private keepFont(ctx: CanvasRenderingContext2D, font: string, always: boolean): void {
    const { width, height } = ctx.canvas;
    const kept = this.keptFont;
    const same = kept?.ctx === ctx && kept.font === font && kept.width === width && kept.height === height;
    if (same && !always) return;
    ctx.font = font;
    this.keptFont = { ctx, font, width, height };
  }

  private hLines(u: uPlot, times: number[]): void {
    const ctx = u.ctx;
    const { left, width } = u.bbox;
    ctx.beginPath();
    for (const t of times) {
      const y = Math.round(u.valToPos(t, "x", true)) + 0.5;
      ctx.moveTo(left, y);
      ctx.lineTo(left + width, y);
    }
    ctx.stroke();
  }

  // The segments of rows `from` onwards of every series, as the complete draw's path draws them (bandPath):
  // from the row before, skipping points within 2 device pixels of the last one drawn except the newest.
  private drawSegments(u: uPlot, from: number): { y0: number; y1: number } {
    const ctx = u.ctx;
    const { left, top, width, height } = u.bbox;
    const xs = this.data[0];
    const sx = u.scales.x;
    // The canvas rows the new segments touched.
    let y0 = Number.POSITIVE_INFINITY;
    let y1 = Number.NEGATIVE_INFINITY;
    if (sx.min == null || sx.max == null) return { y0, y1 };
    const t0 = u.valToPos(sx.min, "x", true);
    const kt = (u.valToPos(sx.max, "x", true) - t0) / (sx.max - sx.min);
    ctx.save();
    ctx.beginPath();
    ctx.rect(left, top, width, height);
    ctx.clip();
    ctx.lineJoin = "round";
    ctx.lineCap = "butt";
    for (let si = 1; si < u.series.length; si++) {
      const series = u.series[si];
      const ys = this.data[si];
      const key = series.scale as string;
      const sy = u.scales[key];
      if (!ys || sy.min == null || sy.max == null || series.show === false) continue;
      const v0 = u.valToPos(sy.min, key, true);
      const kv = sy.max === sy.min ? 0 : (u.valToPos(sy.max, key, true) - v0) / (sy.max - sy.min);
      // The line goes on from the last value before the new rows.
      let i = from - 1;
      while (i >= 0 && ys[i] !== ys[i]) i--;
      const path = new Path2D();
      let lastT = 0;
      let lastV = 0;
      let started = false;
      if (i >= 0) {
        lastT = t0 + (xs[i] - sx.min) * kt;
        lastV = v0 + (ys[i] - sy.min) * kv;
        path.moveTo(lastV, lastT);
        started = true;
      }
      let first = lastT;
      let drawn = false;
      for (let row = from; row < xs.length; row++) {
        const y = ys[row];
        if (y !== y) continue;
        const t = t0 + (xs[row] - sx.min) * kt;
        const v = v0 + (y - sy.min) * kv;
        if (!started) {
          path.moveTo(v, t);
          started = true;
          first = t;
        } else {
          const near = Math.abs(t - lastT) < MIN_SEGMENT_PX && Math.abs(v - lastV) < MIN_SEGMENT_PX;
          if (near && row < xs.length - 1) continue;
          path.lineTo(v, t);
          drawn = true;
        }
        lastT = t;
        lastV = v;
      }
      if (!drawn) continue;
      const fullWidth = Math.round((series.width ?? 1) * uPlot.pxRatio * 1000) / 1000;
      y0 = Math.min(y0, first - fullWidth - 1, lastT - fullWidth - 1);
      y1 = Math.max(y1, first + fullWidth + 1, lastT + fullWidth + 1);
      const plan = strokePlan(fullWidth);
      const offset = (plan.width % 2) / 2;
      ctx.strokeStyle = String(series.stroke instanceof Function ? series.stroke(u, si) : series.stroke);
      ctx.lineWidth = plan.width;
      ctx.translate(offset, offset);
      ctx.stroke(widened(path, plan.offsets));
      ctx.translate(-offset, -offset);
    }
    ctx.restore();
    return { y0, y1 };
  }

  // Tick marks, time labels, depth markers, comment labels and the diff lines, over the series.
  // `span`: after an append, only the rows of the canvas that the new segments touched (device pixels); the
  // marks there are drawn over them again and nothing else is touched.
  private drawOverlay(u: uPlot, span: { y0: number; y1: number } | null = null): void {
    const ctx = u.ctx;
    const px = uPlot.pxRatio;
    const { left, top, width, height } = u.bbox;
    const min = u.scales.x.min ?? 0;
    const max = u.scales.x.max ?? 1;
    const { theme, panel } = this.style;
    const extras = this.extras();
    const hit = (y0: number, y1: number) => span === null || (y1 >= span.y0 && y0 <= span.y1);
    // Setting a canvas font, even reading it, has the engine bring the page's style up to date first (with the
    // layout it needs): for every live record, that was a layout of the page. The panel's usual text font is
    // set once, outside the saved state so that it stays on the canvas, and fonts are set only where they
    // differ from it.
    const usual = panel === 1 ? timeLabelFont(px) : depthMarkerFont(px);
    this.keepFont(ctx, usual, span === null);
    let current = usual;
    const setFont = (font: string) => {
      if (font !== current) ctx.font = current = font;
    };
    ctx.save();
    if (span !== null) {
      ctx.beginPath();
      ctx.rect(0, span.y0, ctx.canvas.width, span.y1 - span.y0);
      ctx.clip();
    }
    // Red ticks on the time axis at the left edge.
    const majors = ticksBetween(min, max, TEN_MINUTES);
    ctx.strokeStyle = "red";
    ctx.lineWidth = 2 * px;
    ctx.beginPath();
    for (const t of majors) {
      const y = Math.round(u.valToPos(t, "x", true));
      if (!hit(y - 2 * px, y + 2 * px)) continue;
      ctx.moveTo(left, y);
      ctx.lineTo(left + 10 * px, y);
    }
    ctx.stroke();
    if (panel === 1) {
      // Text state is set only once a label is drawn.
      let styled = false;
      for (const t of majors) {
        const lines = tickLabel(t);
        // On whole pixels: the small text's thin strokes (a "2"'s foot, the dashes) smeared over two rows of
        // pixels at a fraction and read as other digits.
        const y = Math.round(u.valToPos(t, "x", true) - 3 * px);
        if (!hit(y - lines.length * 11 * px - 2 * px, y + 2 * px)) continue;
        if (!styled) {
          setFont(timeLabelFont(px));
          ctx.textAlign = "left";
          ctx.textBaseline = "alphabetic";
          ctx.lineJoin = "round";
          ctx.lineWidth = 2 * px;
          ctx.strokeStyle = themeBackground(theme);
          styled = true;
        }
        // A backing of the plot's colour keeps the grid lines out of the small text; it stops short of the
        // tick's own line and mark.
        const blockTop = y - (lines.length - 1) * 11 * px - 10 * px;
        const blockWidth = Math.max(...lines.map((line) => ctx.measureText(line).width)) + 2 * px;
        ctx.fillStyle = themeBackground(theme);
        ctx.fillRect(left + 1 * px, blockTop - 1 * px, blockWidth, y - blockTop + 3 * px);
        ctx.fillStyle = themeText(theme);
        lines.forEach((line, i) => {
          const ly = Math.round(y - (lines.length - 1 - i) * 11 * px);
          ctx.strokeText(line, left + 1 * px, ly);
          ctx.fillText(line, left + 1 * px, ly);
        });
      }
    }
    // Depth markers: the depth near the right edge, 12 px below its time; a label that would overlap the one
    // above it is left out.
    if (extras.markers.length > 0) {
      let styled = false;
      let lastY = Number.NEGATIVE_INFINITY;
      const sorted = [...extras.markers].filter((m) => m.x >= min && m.x <= max).sort((a, b) => a.x - b.x);
      for (const m of sorted) {
        const y = u.valToPos(m.x, "x", true) + 12 * px;
        if (Math.abs(y - lastY) < 15 * px || y < top || y > top + height) continue;
        lastY = y;
        if (!hit(y - 8 * px, y + 8 * px)) continue;
        if (!styled) {
          setFont(depthMarkerFont(px));
          ctx.fillStyle = "#B2BEB5";
          ctx.textAlign = "right";
          ctx.textBaseline = "middle";
          styled = true;
        }
        ctx.fillText(depthMarkerText(m.y), left + width - 2 * px, y);
      }
    }
    // Comment labels: drawn as text on the canvas, never as markup.
    for (const c of extras.comments) {
      if (c.time < min - 3 * 3_600_000 || c.time > max) continue;
      const lines = commentLines(c.text);
      if (lines.length === 0) continue;
      const size = c.fontSize * px;
      if (
        !hit(
          u.valToPos(c.time, "x", true),
          u.valToPos(c.time, "x", true) + lines.length * size * 1.2 + 8 * px,
        )
      )
        continue;
      const pad = 3 * px;
      setFont(`bold ${size}px sans-serif`);
      ctx.textAlign = "left";
      ctx.textBaseline = "top";
      const textWidth = Math.max(...lines.map((l) => ctx.measureText(l).width));
      const boxH = lines.length * size * 1.2 + 2 * pad;
      const x = left + 10 * px;
      const y = u.valToPos(c.time, "x", true);
      if (y + boxH < top || y > top + height) continue;
      ctx.fillStyle = c.bgcolor;
      ctx.fillRect(x, y, textWidth + 2 * pad, boxH);
      ctx.strokeStyle = "black";
      ctx.lineWidth = 1 * px;
      ctx.strokeRect(x + 0.5, y + 0.5, textWidth + 2 * pad, boxH);
      ctx.fillStyle = "black";
      lines.forEach((line, i) => ctx.fillText(line, x + pad, y + pad + i * size * 1.2));
    }
    // Diff lines: red, long dash and dot, the time written 150 px to the right.
    for (const line of extras.lines) {
      const y = Math.round(u.valToPos(line.time, "x", true)) + 0.5;
      if (!hit(y - 20 * px, y + 2 * px)) continue;
      ctx.strokeStyle = "red";
      ctx.lineWidth = 1 * px;
      ctx.setLineDash([8 * px, 3 * px, 1 * px, 3 * px]);
      ctx.beginPath();
      ctx.moveTo(left, y);
      ctx.lineTo(left + width, y);
      ctx.stroke();
      ctx.setLineDash([]);
      setFont(`${15 * px}px sans-serif`);
      // White on the dark theme; on the light one white would not show.
      ctx.fillStyle = themeText(theme);
      ctx.textAlign = "left";
      ctx.textBaseline = "bottom";
      ctx.fillText(line.label, left + 150 * px, y - 2 * px);
    }
    ctx.restore();
    this.drawn({ min, max }, span !== null);
  }
}
