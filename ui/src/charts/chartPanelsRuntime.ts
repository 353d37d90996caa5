// What keeps the three panels going while the dashboard shows them: the dashboard emitter's events, the bus
// messages (history answers, go-to, depth markers, comments), Chart One's history and depth-marker workers and
// the shared history-in-progress flag. Dependencies come in one object so tests can give their own.
import type { DashboardEmitter } from "../dashboard/dashboardEmitter";
import { ChartPanel, colorEvent, type PanelNumber } from "./chartPanel";
import { HistoryGate } from "./historyGate";
import { provideChartWindow } from "./chartWindow";
import { TEN_MINUTES, timeOf, type WindowMove } from "./panelRules";
import type { PlotComment } from "./timeLogPlot";

export const DEPTH_MARKER_INTERVAL_MS = 120_000;
/** From creation to the stored selections applied, and to the first load of the comment labels. */
export const SELECTIONS_DELAY_MS = 3000;
export const COMMENTS_DELAY_MS = 5000;
/** From a changed screen configuration to its selections in the selectors. */
export const SCREEN_CHANGE_DELAY_MS = 1000;

export interface WorkerLike {
  postMessage(data: unknown): void;
  terminate(): void;
}

export interface ListenerLike {
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
  removeEventListener(type: "message", listener: (event: MessageEvent) => void): void;
}

export interface ChartRuntimeDeps {
  emitter: Pick<DashboardEmitter, "on">;
  /** the listening endpoint of a bus channel in this window */
  listener(channel: string): ListenerLike;
  startWorker(kind: "history" | "depth_marker"): WorkerLike;
  /** the current well id and the settings a history request carries */
  wellId(): unknown;
  loggerIp(): unknown;
  downSample(): boolean;
  commentFontSize(): number;
  /** the well's stored comments */
  readComments(wellId: unknown): Promise<unknown[]>;
  storeScreenSelections(selections: Record<string, unknown>): void;
  showDiff(title: string, text: string): void;
  liveValue(field: string): unknown;
  now(): number;
  setTimeout(handler: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(handler: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

const LOG = "[chart_one]";

/** A comment record as a label; null when it has no time. */
export function commentLabel(record: unknown, fontSize: number): PlotComment | null {
  if (typeof record !== "object" || record === null) return null;
  const c = record as Record<string, unknown>;
  const time = timeOf(c.time);
  if (time === null) return null;
  const id = c._id ?? c.id;
  return {
    id: String(id),
    time,
    text: typeof c.comment === "string" ? c.comment : String(c.comment ?? ""),
    bgcolor: typeof c.bgcolor === "string" ? c.bgcolor : "white",
    fontSize,
  };
}

export class ChartPanelsRuntime {
  readonly gate: HistoryGate;
  readonly panels: [ChartPanel, ChartPanel, ChartPanel];
  private readonly history: WorkerLike;
  private readonly depthMarkers: WorkerLike;
  private readonly stops: Array<() => void> = [];
  private sawFirstRecord = false;

  constructor(private readonly deps: ChartRuntimeDeps) {
    this.gate = new HistoryGate({ setTimeout: deps.setTimeout, clearTimeout: deps.clearTimeout });
    const hooks = {
      selectionChanged: (panel: ChartPanel) => this.selectionChanged(panel),
      showDiff: deps.showDiff,
      liveValue: deps.liveValue,
    };
    const now = deps.now();
    this.panels = [1, 2, 3].map((n) => new ChartPanel(n as PanelNumber, this.gate, hooks, now)) as [
      ChartPanel,
      ChartPanel,
      ChartPanel,
    ];
    this.panels[2].commentFontSize = deps.commentFontSize();
    this.history = deps.startWorker("history");
    this.depthMarkers = deps.startWorker("depth_marker");
    this.wireEmitter();
    this.wireBus();
    this.later(SELECTIONS_DELAY_MS, () => this.panels.forEach((p) => p.applySelections()));
    this.later(COMMENTS_DELAY_MS, () => void this.loadComments());
    const markers = deps.setInterval(() => this.requestDepthMarkers(), DEPTH_MARKER_INTERVAL_MS);
    this.stops.push(() => deps.clearInterval(markers));
    this.stops.push(provideChartWindow(() => this.chartOne.timeWindow));
  }

  get chartOne(): ChartPanel {
    return this.panels[0];
  }

  stop(): void {
    for (const stop of this.stops.splice(0)) stop();
    this.gate.dispose();
    this.history.terminate();
    this.depthMarkers.terminate();
  }

  private later(ms: number, task: () => void): void {
    const handle = this.deps.setTimeout(task, ms);
    this.stops.push(() => this.deps.clearTimeout(handle));
  }

  // ---- history

  /** Chart One's history request for its current window. */
  requestHistory(): void {
    const { min, max } = this.chartOne.timeWindow;
    this.gate.begin();
    this.history.postMessage({
      action: "fetchOldData",
      data: {
        min,
        max,
        wellid: this.deps.wellId(),
        logger_ip: this.deps.loggerIp(),
        down_sample_playback: this.deps.downSample(),
      },
    });
  }

  requestDepthMarkers(): void {
    const { min, max } = this.chartOne.timeWindow;
    this.depthMarkers.postMessage({
      action: "fetchDepthMarkers",
      data: { min, max, wellid: this.deps.wellId() },
    });
  }

  private selectionChanged(panel: ChartPanel): void {
    if (panel.panel === 1) this.requestHistory();
    else this.fetchDataExtremes();
  }

  /** Another panel's shown series changed: Chart One asks for its window unless a request is out. */
  fetchDataExtremes(): void {
    if (!this.gate.inProgress) this.requestHistory();
  }

  private applyHistory(message: unknown): void {
    this.panels.forEach((panel, i) => {
      try {
        if (i === 0) this.gate.set(false);
        panel.applyHistory(message);
        if (i === 0) console.log("SETDATA COMPLETED!!!");
      } catch (error) {
        console.error(i === 0 ? "[ERROR]" : "[xxxxx ERROR]", error);
      }
    });
  }

  // ---- window moves

  /** Moves every panel; Chart One then asks for the new window's history. */
  moveAll(move: WindowMove): void {
    const now = this.deps.now();
    for (const panel of this.panels) panel.move(move, now);
    this.requestHistory();
  }

  // ---- comments

  async loadComments(): Promise<void> {
    try {
      const records = await this.deps.readComments(this.deps.wellId());
      const size = this.panels[2].commentFontSize;
      this.panels[2].setComments(records.flatMap((r) => commentLabel(r, size) ?? []));
    } catch (error) {
      console.error("[chart_three] - comments could not be read:", error);
    }
  }

  private onComments(message: unknown): void {
    const m = message as { action?: unknown; data?: unknown } | null;
    const chartThree = this.panels[2];
    if (m?.action === "annotation_added") {
      // A comment that arrives live is drawn at 12 px; stored ones at the chosen size.
      const label = commentLabel(m.data, 12);
      if (label) chartThree.addComment(label);
    } else if (m?.action === "annotation_deleted") {
      chartThree.removeComment(String(m.data));
    } else if (m?.action === "refresh_comments") {
      void this.loadComments();
    }
  }

  // ---- wiring

  private wireEmitter(): void {
    const on = (event: string, handler: (arg?: unknown) => void) =>
      this.stops.push(this.deps.emitter.on(event, handler));
    on("well_data_plot", (arg) => {
      const envelope = arg as { action?: unknown; data?: unknown } | null;
      if (envelope?.action !== "well_data" || typeof envelope.data !== "object" || envelope.data === null)
        return;
      const record = envelope.data as Record<string, unknown>;
      for (const panel of this.panels) panel.appendLive(record);
      if (!this.sawFirstRecord) {
        // The first record after opening puts the window on the current time. Its history request waits for
        // the end of this task: the dispatcher stores the record's well as the current one after the panels
        // have had the record, and the request must name that well.
        this.sawFirstRecord = true;
        this.later(0, () => this.moveAll({ kind: "start" }));
      }
    });
    on("animate_charts", () => this.moveAll({ kind: "live" }));
    on("animate_charts_live", () => this.moveAll({ kind: "liveScroll" }));
    on("correct_extremes_plot", () => this.moveAll({ kind: "start" }));
    const shift = (sign: number) => (arg?: unknown) => {
      const ms = Number(arg);
      if (Number.isFinite(ms)) this.moveAll({ kind: "shift", ms: sign * ms });
    };
    on("go_up_hours", shift(-1));
    on("go_down_hours", shift(1));
    on("navigateUp", () => this.moveAll({ kind: "shift", ms: -TEN_MINUTES }));
    on("navigateDown", () => this.moveAll({ kind: "shift", ms: TEN_MINUTES }));
    on("fetchDataExtremes", () => this.fetchDataExtremes());
    on("chart_theme_emitted", () => this.panels.forEach((p) => p.restyle()));
    on("ChangeSeriesLineWidth", () => this.panels.forEach((p) => p.restyle()));
    on("clearInspectArrays", () => this.panels.forEach((p) => p.clearDiff()));
    for (const panel of this.panels) {
      for (let slot = 0; slot < 6; slot++) {
        on(colorEvent(panel.panel, slot), (color) => {
          if (typeof color === "string") panel.setColor(slot, color);
        });
      }
    }
  }

  private wireBus(): void {
    const listen = (channel: string, handler: (data: unknown) => void) => {
      const endpoint = this.deps.listener(channel);
      const listener = (event: MessageEvent) => handler(event.data);
      endpoint.addEventListener("message", listener);
      this.stops.push(() => endpoint.removeEventListener("message", listener));
    };
    listen("chart_one_old", (data) => this.applyHistory(data));
    listen("goto_channel", (m) => {
      const msg = m as { action?: unknown; data?: unknown } | null;
      const time = timeOf(msg?.data);
      if (msg?.action === "go_to_date_time" && time !== null) this.moveAll({ kind: "goToDateTime", time });
    });
    listen("goto_comment", (m) => {
      const msg = m as { action?: unknown; data?: unknown } | null;
      const time = timeOf(msg?.data);
      if (msg?.action === "go_to_comment" && time !== null) this.moveAll({ kind: "goToComment", time });
    });
    listen("global_channel", (m) => {
      const msg = m as { action?: unknown; data?: { fetchingOldData?: unknown } } | null;
      if (msg?.action === "fetchingOldData") this.gate.set(msg.data?.fetchingOldData === true);
    });
    listen("change_screen_channel", (m) => {
      const data = (m as { data?: unknown } | null)?.data;
      if (typeof data !== "object" || data === null) return;
      this.deps.storeScreenSelections(data as Record<string, unknown>);
      this.later(SCREEN_CHANGE_DELAY_MS, () => {
        this.panels.forEach((p) => p.applySelections());
        this.fetchDataExtremes();
      });
    });
    listen("depth_marker", (m) => {
      const msg = m as { action?: unknown; data?: unknown } | null;
      if (msg?.action === "depth_marker") this.panels[1].setMarkers(msg.data);
    });
    listen("depth_insert_marker", (m) => this.panels[1].addMarker(m));
    listen("comments", (m) => this.onComments(m));
    // A finished cloud download has filled the local history: the window in view is loaded again from it.
    listen("download_playback", (m) => {
      if ((m as { action?: unknown } | null)?.action === "self_close") this.fetchDataExtremes();
    });
    listen("action_channel", (m) => {
      const msg = m as { action?: unknown; data?: { font_size?: unknown } } | null;
      const size = Number(msg?.data?.font_size);
      if (msg?.action === "change_comment_font_size" && size > 0) this.panels[2].setCommentFontSize(size);
    });
  }
}

export { LOG };
