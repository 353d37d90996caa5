import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DISCONNECTED_NOTICE } from "../../../../ui/src/dashboard/liveStatus";
import { RECORD, liveStatusHarness } from "./harness";

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("a well record", () => {
  it("runs its steps in order", async () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.record(RECORD);
    const names = h.log.map((e) => e[0]);
    expect(names).toEqual([
      "liveValues.addNewPlotData",
      "emit:correct_extremes_plot",
      "appInfo.setBlockPositionMaxCal",
      "well.setWellID",
      "appInfo.setSlidFlag",
      "appInfo.setCloudPlaybackAvailable",
      "startWorker",
      "startWorker",
      "startWorker",
      "well.setStoreActivePitArray",
      "chartConfig.setTotalGasUnit",
      "pit.setTripTank2Enable",
      "appInfo.setAppMode",
      "appInfo.setSendDataToCloud",
      "appInfo.setAppLogoBase64",
      "appInfo.setClientLogoBase64",
      "emit:well_data",
      "liveValues.setLastSampleDepth",
      "liveValues.setNextSampleDepth",
    ]);
    expect(h.log.find((e) => e[0] === "emit:well_data")?.[1]).toEqual(RECORD);
    expect(h.log.find((e) => e[0] === "liveValues.addNewPlotData")?.[1]).toEqual(RECORD);
    expect(h.log.filter((e) => e[0] === "startWorker").map((e) => e[1])).toEqual([
      "range",
      "history_download",
      "comment_download",
    ]);
    expect(h.log.find((e) => e[0] === "liveValues.setLastSampleDepth")?.[1]).toBe(1100.01);
    expect(h.log.find((e) => e[0] === "liveValues.setNextSampleDepth")?.[1]).toBe(1140.01);
    expect(h.log.find((e) => e[0] === "appInfo.setSlidFlag")?.[1]).toBe(true);
    expect(h.log.find((e) => e[0] === "pit.setTripTank2Enable")?.[1]).toBe(false);
  });

  it("when the gauges hear well_data, the times are shown and the depths are still the last record's", () => {
    const seen: unknown[] = [];
    const h = liveStatusHarness({
      emitter: {
        emit: (event) => {
          if (event !== "well_data") return;
          const s = h.status.getState();
          seen.push([s.on_bottom_time, s.measured_depth, s.records]);
        },
      },
    });
    h.controller.handleWellRecord(RECORD);
    expect(seen).toEqual([["12.5", 0, 1]]);
    expect(h.status.getState().measured_depth).toBe(1234.57);
  });

  it("sets the readouts", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.setNow(5_000_000);
    h.record(RECORD);
    expect(h.status.getState()).toMatchObject({
      measured_depth: 1234.57,
      vertical_depth: 1200,
      bit_depth: 1234.57,
      sample_depth: 1100.01,
      total_gas_sensor_1: 12.34,
      total_gas_sensor_2: -999.25,
      onBottom: true,
      rotating: false,
      sliding: true,
      circulating: true,
      bottoms_up_time: 42,
      on_bottom_time: "12.5",
      off_bottom_time: "3.25",
      rig_activity: "Condition and/or Circulate Mud",
      blockThumb: 60,
      blockPercentage: 50,
      lastUpdate: 5_000_000,
      activePitArray: ["pit_1_volume", "pit_2_volume"],
      records: 1,
    });
  });

  it("raises correct_extremes_plot for the first record only, well_data for each", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.record(RECORD);
    h.record(RECORD);
    h.record(RECORD);
    const names = h.log.map((e) => e[0]);
    expect(names.filter((n) => n === "emit:correct_extremes_plot")).toHaveLength(1);
    expect(names.filter((n) => n === "emit:well_data")).toHaveLength(3);
  });

  it("repeated values do not rewrite the stores, and the sample depth follow-up only runs on a change", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.record(RECORD);
    h.log.length = 0;
    h.record(RECORD);
    expect(h.log.map((e) => e[0])).toEqual([
      "liveValues.addNewPlotData",
      "appInfo.setBlockPositionMaxCal",
      "appInfo.setAppMode",
      "appInfo.setClientLogoBase64",
      "emit:well_data",
    ]);
    h.log.length = 0;
    h.record({ ...RECORD, sample_depth: 1200 });
    expect(h.log.filter((e) => e[0].startsWith("liveValues.set"))).toEqual([
      ["liveValues.setLastSampleDepth", 1200],
      ["liveValues.setNextSampleDepth", 1240],
    ]);
  });

  it.each([
    [{ block_position: 60, block_height_max: 120 }, 60, 50],
    [{ block_position: 121, block_height_max: 120 }, 121, 100],
    [{ block_position: 30, block_height_max: 60 }, 30, 50],
  ])("block position %j gives thumb %i at %i %%", (fields, thumb, percentage) => {
    const h = liveStatusHarness();
    h.controller.handleWellRecord({ ...RECORD, ...fields });
    expect(h.status.getState()).toMatchObject({ blockThumb: thumb, blockPercentage: percentage });
  });

  it("an unparsable block position keeps the gauge and the rest of the record is still handled", () => {
    const h = liveStatusHarness();
    expect(h.status.getState()).toMatchObject({ blockThumb: 0, blockPercentage: 65 });
    h.controller.handleWellRecord({ ...RECORD, block_position: 60 });
    h.controller.handleWellRecord({ ...RECORD, block_position: "n/a", measured_depth: 10, rig_activity: 2 });
    expect(h.status.getState()).toMatchObject({
      blockThumb: 60,
      blockPercentage: 50,
      measured_depth: 10,
      rig_activity: "Drilling",
      records: 2,
    });
  });

  it("depths that are not numbers show not-a-number, TVD 0", () => {
    const h = liveStatusHarness();
    h.controller.handleWellRecord({
      ...RECORD,
      measured_depth: "x",
      vertical_depth: "x",
      bit_depth: undefined,
    });
    const s = h.status.getState();
    expect(s.measured_depth).toBeNaN();
    expect(s.bit_depth).toBeNaN();
    expect(s.vertical_depth).toBe(0);
    expect(s.onBottom).toBe(false);
  });

  it("a record that lacks identity fields keeps the stored values", () => {
    const h = liveStatusHarness();
    h.controller.handleWellRecord({ measured_depth: 1 });
    expect(h.wellStore.getState().well_id).toBe("demo");
    expect(h.appInfo.getState().block_position_max_cal).toBe(120);
    expect(h.chartConfig.getState().total_gas_unit).toBe("percentage");
    expect(h.appInfo.getState().app_logo_base64).toBe("OLD");
  });

  it("ignores other actions and malformed messages", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.action("remote_transmitted_time");
    h.action("chrom_data");
    h.channel("dashboard_channel").deliver({ action: "well_data", data: { action: "well_data" } });
    h.channel("dashboard_channel").deliver("text");
    expect(h.log).toEqual([]);
  });

  it("detach stops listening", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.controller.detach();
    h.record(RECORD);
    expect(h.log).toEqual([]);
  });
});

describe("labels", () => {
  it("are read from the alias store at attach and replaced by alias_change", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    expect(h.status.getState().labels).toMatchObject({ hole_depth: "HoleDepth", sample_depth: "Lag_Depth" });
    h.channel("alias_comms_channel").deliver({
      action: "alias_change",
      parameter: "hole_depth",
      new_name: 42,
    });
    h.channel("alias_comms_channel").deliver({
      action: "alias_change",
      parameter: "nonsense",
      new_name: "X",
    });
    h.channel("alias_comms_channel").deliver({ action: "other", parameter: "sample_depth", new_name: "X" });
    expect(h.status.getState().labels).toEqual({
      hole_depth: "42",
      sample_depth: "Lag_Depth",
      drilled_time: "Drill_Tim",
    });
  });
});

describe("the connection notice", () => {
  it("two disconnects 3 s apart give one notice; a third at 12 s gives a second", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.setNow(0);
    h.action("wits_disconnected");
    h.setNow(3_000);
    h.action("wits_disconnected");
    expect(h.notify).toHaveBeenCalledTimes(1);
    expect(h.notify).toHaveBeenCalledWith(DISCONNECTED_NOTICE);
    expect(h.setFeedConnected.mock.calls).toEqual([[false]]);
    expect(console.log).toHaveBeenCalledWith("Disconnected from Logger...");
    h.setNow(12_000);
    h.action("wits_disconnected");
    expect(h.notify).toHaveBeenCalledTimes(2);
  });

  it("a connect logs, marks connected and clears the wait", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.setNow(0);
    h.action("wits_disconnected");
    h.setNow(1_000);
    h.action("wits_connected");
    expect(console.log).toHaveBeenCalledWith("Connected to WITS0 Server.");
    h.setNow(2_000);
    h.action("wits_disconnected");
    expect(h.notify).toHaveBeenCalledTimes(2);
    expect(h.setFeedConnected.mock.calls).toEqual([[false], [true], [false]]);
  });

  it("works with fake timers and the real clock", () => {
    vi.useFakeTimers();
    try {
      vi.setSystemTime(0);
      const h = liveStatusHarness({ now: undefined });
      h.controller.attach();
      h.action("wits_disconnected");
      vi.advanceTimersByTime(3_000);
      h.action("wits_disconnected");
      vi.advanceTimersByTime(9_000);
      h.action("wits_disconnected");
      expect(h.notify).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
