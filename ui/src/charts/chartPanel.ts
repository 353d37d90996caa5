// One time-log chart panel: its six series slots, the data of the shown parameters, its time window, and
// what it draws on top (depth markers, comment labels, diff lines). The React component draws the header and
// hands over the plot's element; the panels' runtime (chartPanelsRuntime.ts) feeds it events and messages.
import { ColumnSet } from "../host/columns";
import { useChartConfigStore } from "./chartConfigStore";
import {
  panelColorField,
  SLOT_WORDS,
  useChartOneColorStore,
  useChartThreeColorStore,
  useChartTwoColorStore,
  type PanelWord,
} from "./panelColorStore";
import { CHART_PARAMETERS, historyArrayOf, indexOfKey, rangeStemOf, recordFieldOf } from "./parameterTable";
import { rangeSetterNames, useSeriesRangeStore } from "./seriesRangeStore";
import { SeriesColumns } from "./seriesColumns";
import {
  acceptedSelection,
  diffText,
  diffTitle,
  liveRedraw,
  movedWindow,
  timeOf,
  tooltipTime,
  visibleKeys,
  type DiffValue,
  type TimeWindow,
  type WindowMove,
} from "./panelRules";
import {
  TimeLogPlot,
  type ChartTheme,
  type PlotComment,
  type PlotLine,
  type PlotSeries,
} from "./timeLogPlot";
import type { HistoryGate } from "./historyGate";
import { setShownText } from "../dashboard/shownText";

export type PanelNumber = 1 | 2 | 3;
const PANEL_WORDS: Record<PanelNumber, PanelWord> = { 1: "one", 2: "two", 3: "three" };
const capital = (w: string) => w.charAt(0).toUpperCase() + w.slice(1);

/** Height of the scrollable plot area and of its visible part, in CSS pixels. */
export const PLOT_AREA_HEIGHT = 7500;
export const PLOT_VIEW_HEIGHT = 850;

const COLOR_STORES = {
  1: useChartOneColorStore,
  2: useChartTwoColorStore,
  3: useChartThreeColorStore,
} as const;

export const selectionField = (panel: PanelNumber, slot: number) =>
  `chart${capital(PANEL_WORDS[panel])}Select${capital(SLOT_WORDS[slot])}Selected` as const;

export const colorEvent = (panel: PanelNumber, slot: number) =>
  `chart${capital(PANEL_WORDS[panel])}Series${capital(SLOT_WORDS[slot])}ColorPicker_change`;

export function slotColor(panel: PanelNumber, slot: number): string {
  const state = COLOR_STORES[panel].getState() as Record<string, unknown>;
  return String(state[panelColorField(PANEL_WORDS[panel], SLOT_WORDS[slot])]);
}

export function setSlotColor(panel: PanelNumber, slot: number, color: string): void {
  const state = COLOR_STORES[panel].getState() as unknown as Record<string, (v: unknown) => void>;
  const setter = `setChart${capital(PANEL_WORDS[panel])}Series${capital(SLOT_WORDS[slot])}ColorPickerColor`;
  state[setter](color);
}

export function storedSelection(panel: PanelNumber, slot: number): string {
  const value = (useChartConfigStore.getState() as unknown as Record<string, unknown>)[
    selectionField(panel, slot)
  ];
  return typeof value === "string" && indexOfKey(value) >= 0 ? value : "";
}

function storeSelection(panel: PanelNumber, slot: number, key: string): void {
  const field = selectionField(panel, slot);
  const setter = `set${capital(field)}`;
  (useChartConfigStore.getState() as unknown as Record<string, (v: unknown) => void>)[setter](key);
}

/** The value-axis range of a parameter from the series range store. */
export function axisRange(key: string): { min: number; max: number } {
  const stem = rangeStemOf(key);
  const state = useSeriesRangeStore.getState() as unknown as Record<string, unknown>;
  const min = Number(state[`${stem}_min`]);
  const max = Number(state[`${stem}_max`]);
  return { min: Number.isFinite(min) ? min : 0, max: Number.isFinite(max) ? max : 100 };
}

function storeRange(key: string, min: number, max: number): void {
  const names = rangeSetterNames(rangeStemOf(key));
  const state = useSeriesRangeStore.getState() as unknown as Record<string, (v: unknown) => void>;
  state[names.min]?.(min);
  state[names.max]?.(max);
}

const NAME_OF = new Map(CHART_PARAMETERS.map((p) => [p.key, p.name]));

export interface PanelHooks {
  /** the user changed this panel's selection: ask for history (Chart One) or raise "fetchDataExtremes" */
  selectionChanged(panel: ChartPanel): void;
  /** the diff dialog */
  showDiff(title: string, text: string): void;
  /** the live value of a record field, for a readout after a selection change */
  liveValue(field: string): unknown;
}

interface Tooltip {
  element: HTMLElement;
  hideTimer: ReturnType<typeof setTimeout> | null;
}

export class ChartPanel {
  readonly word: PanelWord;
  readonly id: string;
  readonly columns = new SeriesColumns();
  private window: TimeWindow;
  private plot: TimeLogPlot | null = null;
  private viewTop = 0;
  private viewHeight = PLOT_VIEW_HEIGHT;
  private liveCounter = 0;
  private readouts: (HTMLElement | null)[] = [null, null, null, null, null, null];
  private lastLive: Record<string, unknown> | null = null;
  markers: Array<{ x: number; y: number }> = [];
  comments: PlotComment[] = [];
  commentFontSize = 14;
  private lines: PlotLine[] = [];
  private firstClick: DiffValue[] | null = null;
  private tooltip: Tooltip | null = null;
  private detachPointer: (() => void) | null = null;

  constructor(
    readonly panel: PanelNumber,
    private readonly gate: HistoryGate,
    private readonly hooks: PanelHooks,
    now: number,
  ) {
    this.word = PANEL_WORDS[panel];
    this.id = `chart-${this.word}`;
    this.window = movedWindow({ min: now, max: now }, { kind: "start" }, now);
    this.columns.show(this.selections());
  }

  get timeWindow(): TimeWindow {
    return { ...this.window };
  }

  /** The six stored selections ("" for an empty slot). */
  selections(): string[] {
    return SLOT_WORDS.map((_, slot) => storedSelection(this.panel, slot));
  }

  // ---- the plot element

  attach(host: HTMLElement, width: number): void {
    this.plot?.destroy();
    const config = useChartConfigStore.getState();
    this.plot = new TimeLogPlot(
      host,
      {
        panel: this.panel,
        theme: config.chart_theme as ChartTheme,
        lineWidth: Number(config.line_width) || 1.5,
      },
      () => ({ markers: this.markers, comments: this.comments, lines: this.lines }),
      (band, appended) => this.noteDrawn(band, appended),
    );
    this.plot.setSize(width, this.viewHeight);
    this.rebuild();
    this.attachPointer(host);
  }

  /**
   * The panel element's data attributes say what is on screen: the time window, and the time of the latest
   * point once a draw has put it on the canvas (tests and benchmarks read them; nothing else does).
   */
  setPanelElement(element: HTMLElement | null): void {
    this.element = element;
    this.noteWindow();
  }

  private element: HTMLElement | null = null;

  private noteWindow(): void {
    if (!this.element) return;
    this.element.dataset.windowMin = String(this.window.min);
    this.element.dataset.windowMax = String(this.window.max);
  }

  private noteDrawn(band: { min: number; max: number }, appended: boolean): void {
    if (!this.element) return;
    this.element.dataset.lastDraw = appended ? "append" : "complete";
    const last = this.columns.lastTime;
    if (last >= band.min && last <= band.max) this.element.dataset.drawnUntil = String(last);
    this.element.dataset.drawnRows = String(this.columns.length);
  }

  detach(): void {
    this.detachPointer?.();
    this.detachPointer = null;
    this.plot?.destroy();
    this.plot = null;
  }

  get plotInstance(): TimeLogPlot | null {
    return this.plot;
  }

  setReadoutElement(slot: number, element: HTMLElement | null): void {
    this.readouts[slot] = element;
  }

  setTooltipElement(element: HTMLElement | null): void {
    this.tooltip = element ? { element, hideTimer: null } : null;
  }

  resize(width: number, height: number): void {
    this.viewHeight = height;
    this.plot?.setSize(width, height);
    this.applyBand();
  }

  /** The plot area was scrolled to `top` (CSS pixels from its top). */
  scrollTo(top: number): void {
    this.viewTop = top;
    this.applyBand();
  }

  /** The part of the time window that the view shows. */
  band(): TimeWindow {
    const span = this.window.max - this.window.min;
    return {
      min: this.window.min + (this.viewTop / PLOT_AREA_HEIGHT) * span,
      max: this.window.min + ((this.viewTop + this.viewHeight) / PLOT_AREA_HEIGHT) * span,
    };
  }

  private applyBand(): void {
    const band = this.band();
    this.plot?.setBand(band.min, band.max);
  }

  // ---- selections, ranges, colours

  private plotSeries(): PlotSeries[] {
    const selections = this.selections();
    return this.columns.shown.map((key) => {
      const slot = selections.indexOf(key);
      return { key, name: NAME_OF.get(key) ?? key, color: slotColor(this.panel, slot), ...axisRange(key) };
    });
  }

  /** The chart built again for the shown series (after a selection, colour, range, width or theme change). */
  rebuild(): void {
    if (!this.plot) return;
    const config = useChartConfigStore.getState();
    this.plot.setStyle({
      panel: this.panel,
      theme: config.chart_theme as ChartTheme,
      lineWidth: Number(config.line_width) || 1.5,
    });
    this.plot.setSeries(this.plotSeries(), this.columns.columns());
    this.applyBand();
  }

  /** The stored selections applied (creation, a changed screen configuration). */
  applySelections(): void {
    this.columns.show(visibleKeys(this.selections()));
    this.rebuild();
  }

  /**
   * The user picked `picked` in `slot`; `shownAtFocus` is what the slot showed when it got focus. Returns the
   * slot's selection afterwards.
   */
  select(slot: number, picked: string, shownAtFocus: string): string {
    const { selection, refused } = acceptedSelection(this.selections(), slot, picked, shownAtFocus);
    storeSelection(this.panel, slot, selection);
    if (!refused) {
      const live = this.hooks.liveValue(recordFieldOf(selection));
      const whole = Math.trunc(Number(live));
      this.setReadout(slot, Number.isFinite(whole) ? String(whole) : String(live ?? ""));
    }
    this.columns.show(visibleKeys(this.selections()));
    this.rebuild();
    this.hooks.selectionChanged(this);
    return selection;
  }

  /** Enter in a range input: the slot's parameter gets the new minimum or maximum. */
  setRange(slot: number, min: number, max: number): void {
    const key = this.selections()[slot];
    if (!key || !Number.isFinite(min) || !Number.isFinite(max)) return;
    storeRange(key, Math.trunc(min), Math.trunc(max));
    this.rebuild();
  }

  setColor(slot: number, color: string): void {
    setSlotColor(this.panel, slot, color);
    this.rebuild();
  }

  // ---- live records

  /** A live record: appended to the shown series unless history is being loaded. */
  appendLive(record: Record<string, unknown>): boolean {
    if (this.gate.inProgress) return false;
    const time = timeOf(record.timestamp);
    if (time === null) return false;
    const previous = this.columns.lastTime;
    this.columns.append(time, (key) => Number(record[recordFieldOf(key)]));
    this.liveCounter = liveRedraw(this.liveCounter).counter;
    this.lastLive = record;
    const selections = this.selections();
    selections.forEach((key, slot) => {
      if (key) this.setReadout(slot, String(Number(record[recordFieldOf(key)])));
    });
    // A point outside the band that the view shows changes nothing on screen until the view moves.
    const band = this.band();
    const inView = (t: number) => t >= band.min && t <= band.max;
    if (inView(time) || (Number.isFinite(previous) && inView(previous))) {
      // A row at the end is drawn on its own; one that went in between older rows needs the whole band.
      if (time >= previous) this.plot?.appendRows(this.columns.columns(), this.columns.length - 1);
      else this.scheduleDraw();
    } else this.scheduleDataOnly();
    return true;
  }

  get liveRedrawCounter(): number {
    return this.liveCounter;
  }

  private setReadout(slot: number, text: string): void {
    const element = this.readouts[slot];
    if (element) setShownText(element, text);
  }

  // The draw is due at once: uPlot draws in a microtask after the task that changed its data, so the
  // records of one task are drawn together, before the frame that shows them (a frame later would add up to
  // 16 ms to every point).
  private scheduleDraw(): void {
    this.plot?.setData(this.columns.columns());
  }

  private dataStale = false;
  private scheduleDataOnly(): void {
    this.dataStale = true;
  }

  // ---- history

  /**
   * A history answer: every shown series takes its parameter's column, hidden ones keep nothing, one redraw.
   * The answer is a column set, or (from a page or test that posts plain data) an object of point arrays.
   */
  applyHistory(message: unknown): void {
    if (message instanceof ColumnSet) {
      this.columns.replace(message.time, (key) => message.column(historyArrayOf(key)));
    } else if (typeof message === "object" && message !== null) {
      const arrays = message as Record<string, unknown>;
      const first = this.columns.shown.map((key) => arrays[historyArrayOf(key)]).find(Array.isArray) as
        Array<{ x: unknown }> | undefined;
      const points = first ?? [];
      const time = Float64Array.from(points, (p) => timeOf(p?.x) ?? Number.NaN);
      this.columns.replace(time, (key) => {
        const list = arrays[historyArrayOf(key)];
        return Array.isArray(list)
          ? Float64Array.from(list as Array<{ y: unknown }>, (p) => Number(p?.y))
          : undefined;
      });
    } else {
      throw new Error("a history answer that is neither columns nor point arrays");
    }
    this.dataStale = false;
    this.plot?.setData(this.columns.columns());
  }

  // ---- the time window

  move(move: WindowMove, now: number): TimeWindow {
    this.window = movedWindow(this.window, move, now);
    this.noteWindow();
    this.applyBand();
    if (this.dataStale) {
      this.dataStale = false;
      this.plot?.setData(this.columns.columns());
    }
    return this.timeWindow;
  }

  // ---- theme and line width

  restyle(): void {
    this.rebuild();
  }

  // ---- depth markers (Chart Two)

  setMarkers(points: unknown): void {
    if (!Array.isArray(points)) return;
    this.markers = points.flatMap((p: unknown) => {
      const point = p as { x?: unknown; y?: unknown } | null;
      const x = timeOf(point?.x);
      const y = Number(point?.y);
      return x === null || !Number.isFinite(y) ? [] : [{ x, y }];
    });
    this.plot?.redraw();
  }

  addMarker(point: unknown): void {
    const p = point as { x?: unknown; y?: unknown } | null;
    const x = timeOf(p?.x);
    const y = Number(p?.y);
    if (x === null || !Number.isFinite(y)) return;
    this.markers.push({ x, y });
    this.plot?.redraw();
  }

  // ---- comment labels (Chart Three)

  setComments(comments: PlotComment[]): void {
    this.comments = comments;
    this.plot?.redraw();
  }

  addComment(comment: PlotComment): void {
    this.comments = [...this.comments.filter((c) => c.id !== comment.id), comment];
    this.plot?.redraw();
  }

  removeComment(id: string): void {
    this.comments = this.comments.filter((c) => c.id !== id);
    this.plot?.redraw();
  }

  setCommentFontSize(size: number): void {
    this.commentFontSize = size;
    this.comments = this.comments.map((c) => ({ ...c, fontSize: size }));
    this.plot?.redraw();
  }

  // ---- inspect and diff

  /** The row nearest to a time, or -1. */
  nearestRow(time: number): number {
    const n = this.columns.length;
    if (n === 0 || !Number.isFinite(time)) return -1;
    let lo = 0;
    let hi = n - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.columns.timeAt(mid) < time) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0 && Math.abs(this.columns.timeAt(lo - 1) - time) <= Math.abs(this.columns.timeAt(lo) - time))
      lo--;
    return lo;
  }

  private valuesAt(row: number): DiffValue[] {
    return this.columns.shown.map((key) => ({
      name: NAME_OF.get(key) ?? key,
      value: this.columns.valueAt(key, row),
    }));
  }

  /** A click at `time` in diff mode: the first records, the second shows the differences and forgets both. */
  diffClick(time: number): void {
    const row = this.nearestRow(time);
    if (row < 0) return;
    const at = this.columns.timeAt(row);
    const values = this.valuesAt(row);
    const label = new Date(at).toLocaleString();
    if (this.firstClick === null) {
      this.firstClick = values;
      this.lines = [{ id: "first", time: at, label }];
      this.plot?.redraw();
      return;
    }
    this.lines = [...this.lines, { id: "second", time: at, label }];
    this.plot?.redraw();
    const text = diffText(this.firstClick, values);
    this.firstClick = null;
    this.hooks.showDiff(diffTitle(this.panel), text);
    this.clearDiff();
  }

  /** Diff mode off: both lines gone, the first click forgotten. */
  clearDiff(): void {
    this.firstClick = null;
    if (this.lines.length > 0) {
      this.lines = [];
      this.plot?.redraw();
    }
  }

  /** The tooltip's lines at `time`: the time, then each shown series' name (in its colour) and value. */
  tooltipLines(time: number): Array<{ text: string; color?: string; value?: string }> {
    const row = this.nearestRow(time);
    if (row < 0) return [];
    const at = this.columns.timeAt(row);
    const selections = this.selections();
    return [
      { text: tooltipTime(at) },
      ...this.columns.shown.map((key) => ({
        text: `${NAME_OF.get(key) ?? key}: `,
        color: slotColor(this.panel, selections.indexOf(key)),
        value: this.columns.valueAt(key, row).toFixed(1),
      })),
    ];
  }

  // On the plot's element, which outlives the chart inside it (rebuilt on every selection or style change).
  private attachPointer(host: HTMLElement): void {
    const over = () => this.plot?.instance?.over ?? null;
    const timeAt = (event: MouseEvent) => {
      const element = over();
      if (!element) return Number.NaN;
      return this.plot?.pixelToTime(event.clientY - element.getBoundingClientRect().top) ?? Number.NaN;
    };
    const move = (event: MouseEvent) => {
      const element = over();
      if (element) this.showTooltip(event, element, timeAt(event));
    };
    const leave = () => this.hideTooltip();
    const click = (event: MouseEvent) => {
      if (useChartConfigStore.getState().disableChartDiff === true) this.diffClick(timeAt(event));
    };
    host.addEventListener("mousemove", move);
    host.addEventListener("mouseleave", leave);
    host.addEventListener("click", click);
    this.detachPointer = () => {
      host.removeEventListener("mousemove", move);
      host.removeEventListener("mouseleave", leave);
      host.removeEventListener("click", click);
    };
  }

  private showTooltip(event: MouseEvent, over: HTMLElement, time: number): void {
    const tooltip = this.tooltip;
    if (!tooltip) return;
    const config = useChartConfigStore.getState();
    if (tooltip.hideTimer) clearTimeout(tooltip.hideTimer);
    tooltip.hideTimer = null;
    if (config.inspectChart !== true || config.disableInspectChart !== true) {
      tooltip.element.hidden = true;
      return;
    }
    const rect = over.getBoundingClientRect();
    const lines = this.tooltipLines(time);
    if (lines.length === 0) {
      tooltip.element.hidden = true;
      return;
    }
    // Rig names are text: built from text nodes, never parsed as markup.
    const rows = lines.map((line, i) => {
      const row = document.createElement("div");
      if (i === 0) {
        row.className = "chart-tooltip-time";
        row.textContent = line.text;
        return row;
      }
      const name = document.createElement("span");
      name.className = "chart-tooltip-name";
      name.style.color = line.color ?? "white";
      name.textContent = line.text;
      const value = document.createElement("span");
      value.textContent = line.value ?? "";
      row.append(name, value);
      return row;
    });
    tooltip.element.replaceChildren(...rows);
    tooltip.element.hidden = false;
    // Beside the pointer, kept inside the panel (the plot area clips what would stick out): to the left of
    // the pointer where the right side has no room, and above it near the bottom.
    const width = tooltip.element.offsetWidth;
    const height = tooltip.element.offsetHeight;
    const px = event.clientX - rect.left;
    const py = event.clientY - rect.top;
    const x = px + 12 + width <= rect.width ? px + 12 : Math.max(0, px - 12 - width);
    const y = py + 12 + height <= rect.height ? py + 12 : Math.max(0, py - 12 - height);
    tooltip.element.style.transform = `translate(${x}px, ${y}px)`;
  }

  hideTooltip(): void {
    const tooltip = this.tooltip;
    if (!tooltip) return;
    if (tooltip.hideTimer) clearTimeout(tooltip.hideTimer);
    tooltip.hideTimer = setTimeout(() => {
      tooltip.element.hidden = true;
      tooltip.hideTimer = null;
    }, 10);
  }

  /** The last live record (for tests and the readouts). */
  get lastLiveRecord(): Record<string, unknown> | null {
    return this.lastLive;
  }
}

export { PANEL_WORDS };
