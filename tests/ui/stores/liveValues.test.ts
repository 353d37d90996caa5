import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLiveValuesStore, setPlotDataRecorder } from "../../../ui/src/history/liveValuesStore";
import { ALWAYS_MIRROR_FIELDS, NUMERIC_MIRROR_FIELDS } from "../../../ui/src/history/liveValuesTable";

type AnyState = Record<string, unknown>;

// A small well record as the feed delivers it: numbers and texts mixed.
const RECORD = {
  well_id: "W-1",
  measured_depth: "100",
  bit_depth: 98.5,
  hook_load: "212.4",
  pit_3_volume: -999.25,
  off_bottom: "t",
  lag_time: "00:12",
  bit_diameter: 8.5,
  trip_tank_deviation: "-1.2",
  stands_pulled: "-999.25",
  stands_remaining: -999.25,
  rpm_top_drive: 120,
};

beforeEach(() => {
  window.localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => {
  setPlotDataRecorder(null);
  vi.restoreAllMocks();
});

function freshStore(stored: AnyState = {}) {
  window.localStorage.setItem("ostrane-rtm-storage", JSON.stringify({ state: stored, version: 0 }));
  return createLiveValuesStore();
}

describe("mirror update from a well record", () => {
  it("copies the record's values as received", async () => {
    const store = freshStore();
    store.getState().addNewPlotData(RECORD);
    const state = store.getState() as AnyState;
    expect(state).toMatchObject({
      hole_depth: "100",
      bit_depth: 98.5,
      hook_load: "212.4",
      pit_3_volume: -999.25,
      off_bottom: "t",
      lag_time: "00:12",
      bit_diameter: 8.5,
      trip_tank_deviation: "-1.2",
    });
    // Saved within a second, so the next window starts from these values.
    expect(JSON.parse(window.localStorage.getItem("ostrane-rtm-storage")!).state.hook_load).not.toBe("212.4");
    await vi.waitFor(
      () =>
        expect(JSON.parse(window.localStorage.getItem("ostrane-rtm-storage")!).state.hook_load).toBe("212.4"),
      { timeout: 3000 },
    );
  });

  it.each([
    // field, stored value, record member, record value, expected after the update
    ["hole_depth", 100.0, "measured_depth", "100", 100.0],
    ["hole_depth", 100, "measured_depth", "100.5", "100.5"],
    ["bit_depth", "98.50", "bit_depth", 98.5, "98.50"],
    ["hook_load", "N/A", "hook_load", "N/A", "N/A"],
    ["hook_load", 5, "hook_load", "bad", "bad"],
    ["weight_on_bit", 12, "weight_on_bit", undefined, undefined],
  ])("numeric field %s stored as %j, record %s = %j → %j", (field, storedValue, member, value, expected) => {
    const store = freshStore({ [field]: storedValue });
    store.getState().addNewPlotData({ [member]: value });
    expect((store.getState() as AnyState)[field]).toStrictEqual(expected);
  });

  it("leaves a numerically unchanged field as the same value, so its subscribers are not notified", () => {
    const store = freshStore({ hook_load: 212.4 });
    const seen: unknown[] = [];
    store.subscribe((state, previous) => {
      if (state.hook_load !== previous.hook_load) seen.push(state.hook_load);
    });
    store.getState().addNewPlotData({ hook_load: "212.40" });
    store.getState().addNewPlotData({ hook_load: 213 });
    expect(seen).toEqual([213]);
  });

  it.each([
    ["-999.25", "N/A"],
    [-999.25, -999.25],
    ["12", "12"],
  ])("stands fields: %j is stored as %j", (value, expected) => {
    const store = freshStore();
    store.getState().addNewPlotData({ stands_pulled: value, stands_remaining: value });
    expect(store.getState()).toMatchObject({ stands_pulled: expected, stands_remaining: expected });
  });

  it("empties an always-replaced field the record lacks and leaves the unmirrored fields alone", () => {
    const store = freshStore({ in_slips: "t", rpm_top_drive: 55 });
    store.getState().addNewPlotData({ rpm_top_drive: 120 });
    const state = store.getState() as AnyState;
    expect(state.in_slips).toBeUndefined();
    expect(state.rpm_top_drive).toBe(55);
  });

  it("hands each record to the recorder after the mirror update", () => {
    const store = freshStore();
    const seen: unknown[] = [];
    setPlotDataRecorder((record) => seen.push([record.hook_load, (store.getState() as AnyState).hook_load]));
    store.getState().addNewPlotData(RECORD);
    expect(seen).toEqual([["212.4", "212.4"]]);
  });

  it.each([null, undefined, "text", [1, 2]])("ignores a record that is not an object (%j)", (record) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = freshStore({ hook_load: 7 });
    const recorder = vi.fn();
    setPlotDataRecorder(recorder);
    store.getState().addNewPlotData(record);
    expect((store.getState() as AnyState).hook_load).toBe(7);
    expect(recorder).not.toHaveBeenCalled();
  });
});

describe("resetPlotData", () => {
  it("zeroes the mirror, writes the listed texts and keeps the flags, stands, selections and settings", () => {
    const store = freshStore({
      off_bottom: "t",
      in_slips: "f",
      stands_pulled: 12,
      active_rop_selector: "average_rop",
      current_unit: "Metric",
      nextSampleDepth: 880,
    });
    store.getState().addNewPlotData(RECORD);
    store.getState().resetPlotData();
    const state = store.getState() as AnyState;
    expect(console.log).toHaveBeenCalledWith("Resetting Plot Data");
    expect(state).toMatchObject({
      hole_depth: 0,
      bit_depth: 0,
      hook_load: 0,
      pit_3_volume: 0,
      bit_diameter: 0,
      trip_tank_deviation: 0,
      top_drive_torque: 0,
      lag_time: "00:00",
      down_strokes: "0",
      lag_strokes: "0",
      off_bottom: "t",
      stands_pulled: "N/A",
      active_rop_selector: "average_rop",
      current_unit: "Metric",
      nextSampleDepth: 880,
    });
    expect(state.in_slips).toBeUndefined(); // the record lacked it, and a reset leaves it alone
    expect(state.rpm_top_drive).not.toBe(0);
    const numbersLeft = [...NUMERIC_MIRROR_FIELDS, ...ALWAYS_MIRROR_FIELDS].filter(
      (field) =>
        !["off_bottom", "in_slips"].includes(field) && state[field] !== 0 && typeof state[field] !== "string",
    );
    expect(numbersLeft).toEqual([]);
  });
});
