import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDashboardEmitter } from "../../../ui/src/dashboard/dashboardEmitter";
import { ChartPanelsRuntime, type ChartRuntimeDeps } from "../../../ui/src/charts/chartPanelsRuntime";
import { useChartConfigStore } from "../../../ui/src/charts/chartConfigStore";
import { useSeriesRangeStore } from "../../../ui/src/charts/seriesRangeStore";
import { readColumnSet } from "../../../ui/src/host/columns";
import { HISTORY_TIMEOUT_MS } from "../../../ui/src/charts/historyGate";

// Panels driven as the dashboard drives them: a real emitter, bus listeners that deliver what the test posts,
// workers that record what they are sent, and the window's timers under the test's clock.
class FakeChannel extends EventTarget {
  post(data: unknown) {
    this.dispatchEvent(new MessageEvent("message", { data }));
  }
}

class RecordingWorker {
  posted: unknown[] = [];
  terminated = false;
  postMessage(data: unknown) {
    this.posted.push(data);
  }
  terminate() {
    this.terminated = true;
  }
}

const NOW = Date.UTC(2026, 2, 2, 10, 0, 0);
const MIN = 60_000;

function harness(overrides: Partial<ChartRuntimeDeps> = {}) {
  const emitter = createDashboardEmitter();
  const channels = new Map<string, FakeChannel>();
  const channel = (name: string) => {
    let c = channels.get(name);
    if (!c) channels.set(name, (c = new FakeChannel()));
    return c;
  };
  const workers: Record<string, RecordingWorker> = {};
  const dialogs: Array<[string, string]> = [];
  const runtime = new ChartPanelsRuntime({
    emitter,
    listener: channel as unknown as ChartRuntimeDeps["listener"],
    startWorker: (kind) => (workers[kind] = new RecordingWorker()),
    wellId: () => "W-1",
    loggerIp: () => "10.0.0.5",
    downSample: () => true,
    commentFontSize: () => 16,
    readComments: async () => [
      { id: "c1", time: "2026-03-02T09:00:00.000Z", comment: "Pumps off, flow check", bgcolor: "#FFFF00" },
    ],
    storeScreenSelections: () => {},
    showDiff: (title, text) => dialogs.push([title, text]),
    liveValue: (field) => (field === "hook_load" ? "182.76" : undefined),
    now: () => Date.now(),
    setTimeout: (h, ms) => setTimeout(h, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    setInterval: (h, ms) => setInterval(h, ms),
    clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
    ...overrides,
  });
  const requests = () => workers.history.posted as Array<{ action: string; data: Record<string, unknown> }>;
  return { runtime, emitter, channel, workers, dialogs, requests };
}

// A history answer as the engine sends it: a column set, time column first.
function historyAnswer(times: number[], columns: Record<string, number[]>) {
  const names = ["x", ...Object.keys(columns)];
  const doubles = new Float64Array([...times, ...Object.values(columns).flat()]);
  const base64 = Buffer.from(new Uint8Array(doubles.buffer)).toString("base64");
  return readColumnSet({ names, length: times.length, base64 });
}

function select(panel: 1 | 2 | 3, keys: string[]) {
  const words = ["One", "Two", "Three", "Four", "Five", "Six"];
  const panelWord = ["One", "Two", "Three"][panel - 1];
  const config = useChartConfigStore.getState() as unknown as Record<string, (v: unknown) => void>;
  words.forEach((slot, i) => config[`setChart${panelWord}Select${slot}Selected`](keys[i] ?? ""));
}

let h: ReturnType<typeof harness>;

beforeEach(() => {
  vi.useFakeTimers({
    now: NOW,
    toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date", "requestAnimationFrame"],
  });
  select(1, ["pump-pressure", "hook-load", "block-position", "", "", ""]);
  select(2, ["instant-rop", "return-flow", "", "", "", ""]);
  select(3, ["active-pit-volume", "", "", "", "", ""]);
  h = harness();
  vi.advanceTimersByTime(3000); // the stored selections applied
});

afterEach(() => {
  h.runtime.stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("selection changes", () => {
  it("in Chart One: history for Chart One's window, with the well, logger address and density", () => {
    const before = h.requests().length;
    h.runtime.panels[0].select(3, "hole-depth", "");
    const sent = h.requests().slice(before);
    expect(sent).toEqual([
      {
        action: "fetchOldData",
        data: {
          min: NOW,
          max: NOW + 780 * MIN,
          wellid: "W-1",
          logger_ip: "10.0.0.5",
          down_sample_playback: true,
        },
      },
    ]);
    expect(h.runtime.panels[0].columns.shown).toEqual([
      "pump-pressure",
      "hook-load",
      "block-position",
      "hole-depth",
    ]);
  });

  it("a parameter another slot shows is refused; the visible set stays and history is still asked for", () => {
    const panel = h.runtime.panels[0];
    const before = h.requests().length;
    expect(panel.select(2, "pump-pressure", "block-position")).toBe("block-position");
    expect(useChartConfigStore.getState().chartOneSelectThreeSelected).toBe("block-position");
    expect(panel.columns.shown).toEqual(["pump-pressure", "hook-load", "block-position"]);
    expect(h.requests().length).toBe(before + 1);
  });

  it("in Chart Two: a request only when none is in progress", () => {
    h.runtime.panels[0].select(3, "hole-depth", ""); // a request goes out
    const before = h.requests().length;
    h.runtime.panels[1].select(2, "hook-load", "");
    expect(h.requests().length).toBe(before);
    vi.advanceTimersByTime(HISTORY_TIMEOUT_MS);
    h.runtime.panels[1].select(3, "hole-depth", "");
    expect(h.requests().length).toBe(before + 1);
  });

  it("shows the integer part of the live value in the slot's readout", () => {
    const readout = document.createElement("span");
    h.runtime.panels[0].setReadoutElement(4, readout);
    h.runtime.panels[0].select(4, "hook-load", "");
    expect(readout.textContent).toBe(""); // refused: slot two shows the hook load
    h.runtime.panels[0].select(1, "hole-depth", "hook-load");
    h.runtime.panels[0].select(4, "hook-load", "");
    expect(readout.textContent).toBe("182");
  });
});

describe("range entry", () => {
  it("stores the slot parameter's range as integers; an empty slot or a non-number changes nothing", () => {
    const ranges = () => {
      const s = useSeriesRangeStore.getState() as unknown as Record<string, number>;
      return [s.hook_load_min, s.hook_load_max];
    };
    h.runtime.panels[0].setRange(1, 50.7, 800.2);
    expect(ranges()).toEqual([50, 800]);
    h.runtime.panels[0].setRange(1, Number.NaN, 900);
    h.runtime.panels[0].setRange(5, 1, 2); // slot six shows nothing
    expect(ranges()).toEqual([50, 800]);
  });
});

describe("live records and the history flag", () => {
  const record = (seconds: number, hookLoad: number) => ({
    action: "well_data",
    data: {
      timestamp: new Date(NOW + seconds * 1000).toISOString(),
      hook_load: hookLoad,
      pump_pressure: "-999.25",
    },
  });

  it("appends points while no history is loading; -999.25 is a value like any other", () => {
    const panel = h.runtime.panels[0];
    h.runtime.gate.set(false);
    h.emitter.emit("well_data_plot", record(1, 100));
    h.runtime.gate.set(false); // the first record moved the window and asked for history
    h.emitter.emit("well_data_plot", record(2, 101));
    expect(panel.columns.length).toBe(2);
    expect(panel.columns.valueAt("hook-load", 1)).toBe(101);
    expect(panel.columns.valueAt("pump-pressure", 1)).toBe(-999.25);
    expect(panel.liveRedrawCounter).toBe(2);
  });

  it("the first record puts the window on now and asks for it with the well the record made current", () => {
    let well = "old-well";
    h.runtime.stop();
    h = harness({ wellId: () => well });
    h.emitter.emit("well_data_plot", record(1, 100));
    well = "W-9"; // the dispatcher stores the record's well after the panels have had the record
    vi.advanceTimersByTime(0);
    expect(h.requests().at(-1)).toMatchObject({
      action: "fetchOldData",
      data: { wellid: "W-9", min: Date.now() },
    });
    h.emitter.emit("well_data_plot", record(2, 100));
    vi.advanceTimersByTime(0);
    expect(h.requests().length).toBe(1); // only the first record moves the window
  });

  it("neither plots nor reads out while a request is in progress, until the answer, a notice or 10 s", () => {
    const panel = h.runtime.panels[0];
    const readout = document.createElement("span");
    panel.setReadoutElement(1, readout);
    h.emitter.emit("navigateUp");
    expect(h.runtime.gate.inProgress).toBe(true);
    h.emitter.emit("well_data_plot", record(1, 100));
    expect(panel.columns.length).toBe(0);
    expect(readout.textContent).toBe("");
    h.channel("global_channel").post({ action: "fetchingOldData", data: { fetchingOldData: false } });
    h.emitter.emit("well_data_plot", record(2, 101));
    expect(panel.columns.length).toBe(1);
    expect(readout.textContent).toBe("101");
    h.emitter.emit("navigateDown");
    vi.advanceTimersByTime(HISTORY_TIMEOUT_MS - 1);
    expect(h.runtime.gate.inProgress).toBe(true);
    vi.advanceTimersByTime(1);
    expect(h.runtime.gate.inProgress).toBe(false);
  });

  it("a history answer fills the shown series from their columns, leaves hidden ones empty, clears the flag", () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    h.emitter.emit("navigateUp");
    const times = [NOW - 2000, NOW - 1000];
    h.channel("chart_one_old").post(
      historyAnswer(times, {
        hook_load_array: [50, 51],
        hole_depth_array: [1000, 1001],
        instant_rop_array: [7, 8],
      }),
    );
    expect(h.runtime.gate.inProgress).toBe(false);
    expect(log).toHaveBeenCalledWith("SETDATA COMPLETED!!!");
    const [one, two] = h.runtime.panels;
    expect([...one.columns.columns()[0]]).toEqual(times);
    expect(one.columns.valueAt("hook-load", 1)).toBe(51);
    expect(Number.isNaN(one.columns.valueAt("pump-pressure", 0))).toBe(true); // no column in the answer
    expect(two.columns.valueAt("instant-rop", 0)).toBe(7);
    // Hole depth was hidden when the answer came: shown later, it stays empty until the next load.
    one.select(3, "hole-depth", "");
    expect(Number.isNaN(one.columns.valueAt("hole-depth", 0))).toBe(true);
  });

  it("live points after a history load go to new room; the received columns are never written", () => {
    h.emitter.emit("navigateUp");
    const answer = historyAnswer([NOW - 1000], { hook_load_array: [50] });
    h.channel("chart_one_old").post(answer);
    h.emitter.emit("well_data_plot", record(1, 60));
    expect(h.runtime.panels[0].columns.valueAt("hook-load", 1)).toBe(60);
    expect([...answer.column("hook_load_array")!]).toEqual([50]);
  });
});

describe("window moves", () => {
  it("every move applies to all panels and asks for the new window's history", () => {
    const now = Date.now(); // the panels were made 3 s ago, at NOW
    const cases: Array<[string, unknown, number, number]> = [
      ["navigateUp", undefined, NOW - 10 * MIN, NOW + 770 * MIN],
      ["go_down_hours", 3_600_000, NOW + 50 * MIN, NOW + 830 * MIN],
      ["animate_charts", undefined, now - 20 * MIN, now + 780 * MIN],
      ["animate_charts_live", undefined, now - 20 * MIN, now + 740 * MIN],
      ["correct_extremes_plot", undefined, now, now + 780 * MIN],
    ];
    for (const [event, arg, min, max] of cases) {
      h.emitter.emit(event, arg);
      for (const panel of h.runtime.panels) expect(panel.timeWindow, event).toEqual({ min, max });
      expect(h.requests().at(-1)?.data, event).toMatchObject({ min, max });
    }
  });

  it("a move while live records wait outside the view draws the new band", async () => {
    const panel = h.runtime.panels[0];
    const host = document.createElement("div");
    document.body.append(host);
    panel.attach(host, 300);
    const live = (minutes: number) => ({
      action: "well_data",
      data: { timestamp: new Date(NOW + minutes * MIN).toISOString(), pump_pressure: 500 },
    });
    h.emitter.emit("well_data_plot", live(1)); // the first record moves the window and asks for history
    vi.advanceTimersByTime(0);
    h.runtime.gate.set(false);
    // Below the view: kept, and drawn when the view moves.
    h.emitter.emit("well_data_plot", live(120));
    h.emitter.emit("well_data_plot", live(121));
    await Promise.resolve();
    h.emitter.emit("navigateUp");
    await Promise.resolve(); // uPlot draws in a microtask
    const scale = panel.plotInstance!.instance!.scales.x;
    expect(panel.band().min).toBe(panel.timeWindow.min);
    expect([scale.min, scale.max]).toEqual([panel.band().min, panel.band().max]);
    panel.detach();
    host.remove();
  });

  it("go-to messages move every panel: a comment at 10:00 shows 09:55 .. 23:05", () => {
    const ten = new Date(2026, 2, 2, 10, 0, 0);
    h.channel("goto_comment").post({ action: "go_to_comment", data: ten });
    for (const panel of h.runtime.panels) {
      expect(panel.timeWindow).toEqual({
        min: new Date(2026, 2, 2, 9, 55).getTime(),
        max: new Date(2026, 2, 2, 23, 5).getTime(),
      });
    }
    h.channel("goto_channel").post({ action: "go_to_date_time", data: new Date(2026, 2, 2, 14, 0) });
    expect(h.runtime.panels[2].timeWindow).toEqual({
      min: new Date(2026, 2, 2, 14, 0).getTime(),
      max: new Date(2026, 2, 3, 3, 0).getTime(),
    });
    // A date that lost its type on the way (text) still moves the panels; garbage does not.
    h.channel("goto_channel").post({ action: "go_to_date_time", data: "2026-03-05T00:00:00.000Z" });
    expect(h.runtime.panels[0].timeWindow.min).toBe(Date.UTC(2026, 2, 5));
    h.channel("goto_channel").post({ action: "go_to_date_time", data: "not a date" });
    expect(h.runtime.panels[0].timeWindow.min).toBe(Date.UTC(2026, 2, 5));
  });
});

describe("a finished cloud download", () => {
  it("loads the window in view again, unless a request is out", () => {
    const before = h.requests().length;
    h.channel("download_playback").post({ action: "download_progress", data: {} });
    h.channel("download_playback").post({ action: "self_close" });
    expect(h.requests().length).toBe(before + 1);
    h.channel("download_playback").post({ action: "self_close" });
    expect(h.requests().length).toBe(before + 1);
  });
});

describe("depth markers and comments", () => {
  it("Chart Two's markers are replaced by each list and grow by single inserts", () => {
    h.channel("depth_marker").post({
      action: "depth_marker",
      data: [
        { x: NOW, y: 1200.5 },
        { x: NOW + 1, y: "x" },
      ],
    });
    h.channel("depth_insert_marker").post({ x: new Date(NOW + 120_000), y: 1201 });
    expect(h.runtime.panels[1].markers).toEqual([
      { x: NOW, y: 1200.5 },
      { x: NOW + 120_000, y: 1201 },
    ]);
    h.channel("depth_marker").post({ action: "depth_marker", data: [] });
    expect(h.runtime.panels[1].markers).toEqual([]);
  });

  it("Chart Three loads the stored comments 5 s after creation, then adds, removes and restyles labels", async () => {
    await vi.advanceTimersByTimeAsync(2000);
    const chartThree = h.runtime.panels[2];
    expect(chartThree.comments).toEqual([
      {
        id: "c1",
        time: Date.UTC(2026, 2, 2, 9),
        text: "Pumps off, flow check",
        bgcolor: "#FFFF00",
        fontSize: 16,
      },
    ]);
    h.channel("comments").post({
      action: "annotation_added",
      data: { _id: "c2", time: new Date(NOW), comment: "<img src=x onerror=alert(1)>", bgcolor: "red" },
    });
    expect(chartThree.comments[1]).toMatchObject({
      id: "c2",
      text: "<img src=x onerror=alert(1)>",
      fontSize: 12,
    });
    h.channel("action_channel").post({ action: "change_comment_font_size", data: { font_size: 20 } });
    expect(chartThree.comments.map((c) => c.fontSize)).toEqual([20, 20]);
    h.channel("comments").post({ action: "annotation_deleted", data: "c1" });
    expect(chartThree.comments.map((c) => c.id)).toEqual(["c2"]);
  });
});

describe("diff mode", () => {
  it("two clicks give the dialog with second minus first; diff off forgets a first click", () => {
    h.emitter.emit("navigateUp");
    h.channel("chart_one_old").post(
      historyAnswer([NOW - 60_000, NOW - 30_000, NOW], {
        pump_pressure_array: [2000, 2100, 1950],
        hook_load_array: [100, 110.5, 120],
        block_position_array: [10, 10, 10],
      }),
    );
    const panel = h.runtime.panels[0];
    panel.diffClick(NOW - 59_000);
    h.emitter.emit("clearInspectArrays");
    panel.diffClick(NOW - 31_000);
    panel.diffClick(NOW + 5000);
    expect(h.dialogs).toEqual([
      [
        "Korvane® Diff - Chart 1",
        [
          `        'Pump Pressure' : "-150"`,
          `        'Hook Load' : "9.5"`,
          `        'Block Position' : "0"`,
        ].join("\n"),
      ],
    ]);
  });
});
