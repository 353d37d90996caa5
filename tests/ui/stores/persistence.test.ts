import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createAppInfoStore } from "../../../ui/src/frame/appInfoStore";
import { createWellStore } from "../../../ui/src/frame/wellStore";
import { createLiveValuesStore } from "../../../ui/src/history/liveValuesStore";
import { createChartConfigStore } from "../../../ui/src/charts/chartConfigStore";
import { createSeriesRangeStore } from "../../../ui/src/charts/seriesRangeStore";
import { createPanelColorStore } from "../../../ui/src/charts/panelColorStore";
import { createAliasStore } from "../../../ui/src/readouts/aliasStore";
import { createColorBoxStore } from "../../../ui/src/readouts/colorBoxStore";
import { createGaugeStore } from "../../../ui/src/readouts/gaugeStore";
import { createPitStore } from "../../../ui/src/readouts/pitStore";
import { createAlarmStore } from "../../../ui/src/alarms/alarmStore";
import { flushWrites } from "../../../ui/src/frame/persistedStore";

type AnyState = Record<string, unknown>;
interface Case {
  key: string;
  create: () => { getState(): unknown };
  /** a data field, its default and another valid value */
  field: string;
  fallback: unknown;
  other: unknown;
  /** a second data field, to see that a missing stored field keeps its default */
  second: string;
  secondDefault: unknown;
}

// One row per store; the persistence rules are the same for all of them.
const STORES: Case[] = [
  {
    key: "app-info-storage-360",
    create: createAppInfoStore,
    field: "email_address",
    fallback: "",
    other: "a@b.co",
    second: "scrollTime",
    secondDefault: 3_000_000,
  },
  {
    key: "well-info-storage",
    create: createWellStore,
    field: "well_id",
    fallback: "demo",
    other: "W-7",
    second: "target_depth",
    secondDefault: 12_000,
  },
  {
    key: "ostrane-rtm-storage",
    create: createLiveValuesStore,
    field: "current_unit",
    fallback: "English",
    other: "Metric",
    second: "nextSampleDepth",
    secondDefault: 40,
  },
  {
    key: "chart-config-storage",
    create: createChartConfigStore,
    field: "chartOneSelectOneSelected",
    fallback: "pump-pressure",
    other: "hook-load",
    second: "line_width",
    secondDefault: 1.5,
  },
  {
    key: "series-min-max-storage",
    create: createSeriesRangeStore,
    field: "hole_depth_max",
    fallback: 2000,
    other: 3500,
    second: "methane_1_max",
    secondDefault: 1_000_000,
  },
  {
    key: "chart_one_color_selector_changer",
    create: () => createPanelColorStore("one"),
    field: "chart_one_series_six_color_picker_color",
    fallback: "#003",
    other: "#123456",
    second: "chart_one_series_one_color_picker_color",
    secondDefault: "#4caf50",
  },
  {
    key: "chart_three_color_selector_changer",
    create: () => createPanelColorStore("three"),
    field: "chart_three_series_six_color_picker_color",
    fallback: "#ee96f3",
    other: "#123456",
    second: "chart_three_series_two_color_picker_color",
    secondDefault: "#9c27b0",
  },
  {
    key: "alias-naming-storage",
    create: createAliasStore,
    field: "hook_load_alias",
    fallback: "Hookload",
    other: "HKLD",
    second: "pit_12_temperature_alias",
    secondDefault: "Pit12Tmp",
  },
  {
    key: "color-box-storage-storage",
    create: createColorBoxStore,
    field: "tvdColorBox",
    fallback: "#00FF00",
    other: "#ABCDEF",
    second: "manyCard12ColorBox",
    secondDefault: "#194D33",
  },
  {
    key: "gauge-storage",
    create: createGaugeStore,
    field: "gaugeSelectorSix",
    fallback: "hook_load",
    other: "rotary_rpm",
    second: "pump_pressure_gauge_max",
    secondDefault: 10000,
  },
  {
    key: "pit-storage",
    create: createPitStore,
    field: "pit_7_capacity",
    fallback: 1000,
    other: 640,
    second: "is_trip_tank_2_enable",
    secondDefault: true,
  },
  {
    key: "alarm-min-max-storage",
    create: createAlarmStore,
    field: "selectedVoice",
    fallback: "Microsoft David - English (United States)",
    other: "Microsoft Zira",
    second: "d_exponent_max_alarm",
    secondDefault: 9_999_999,
  },
];

const stored = (key: string) => {
  flushWrites();
  return JSON.parse(window.localStorage.getItem(key) ?? "null") as {
    state: AnyState;
    version: number;
  };
};
const store = (value: unknown) => JSON.stringify(value);

beforeEach(() => window.localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe.each(STORES)("$key", ({ key, create, field, fallback, other, second, secondDefault }) => {
  it("starts from the defaults and writes them back in the stored format, without the operations", () => {
    const state = create().getState() as AnyState;
    expect(state[field]).toEqual(fallback);
    const value = stored(key);
    expect(value.version).toBe(0);
    expect(value.state[field]).toEqual(fallback);
    expect(value.state[second]).toEqual(secondDefault);
    expect(Object.values(value.state).some((v) => typeof v === "function")).toBe(false);
    expect(Object.keys(value.state).some((k) => /^set[A-Z]/.test(k))).toBe(false);
  });

  it("merges the stored state over the defaults: stored wins, missing keeps its default, unknown is kept", () => {
    window.localStorage.setItem(
      key,
      store({
        state: { [field]: other, from_a_later_version: 7 },
        version: 0,
      }),
    );
    const state = create().getState() as AnyState;
    expect(state[field]).toEqual(other);
    expect(state[second]).toEqual(secondDefault);
    expect(state.from_a_later_version).toBe(7);
    const value = stored(key);
    expect(value.state).toMatchObject({
      [field]: other,
      [second]: secondDefault,
      from_a_later_version: 7,
    });
  });

  it("is loaded synchronously, so the new store already holds the stored value", () => {
    window.localStorage.setItem(key, store({ state: { [field]: other }, version: 0 }));
    expect((create().getState() as AnyState)[field]).toEqual(other);
  });

  it("keeps the defaults for an unreadable stored value and leaves that value alone until a change", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    window.localStorage.setItem(key, '{"state": {');
    const state = create().getState() as AnyState;
    expect(state[field]).toEqual(fallback);
    expect(window.localStorage.getItem(key)).toBe('{"state": {');
  });

  it.each([
    ["another version", { state: { [field]: other }, version: 1 }],
    ["no version", { state: { [field]: other } }],
    ["a state that is not an object", { state: "x", version: 0 }],
  ])("uses the defaults for %s and writes them over the stored value", (_, value) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    window.localStorage.setItem(key, store(value));
    expect((create().getState() as AnyState)[field]).toEqual(fallback);
    expect(stored(key)).toMatchObject({
      state: { [field]: fallback },
      version: 0,
    });
  });

  it("does not tell a window already open about a change", () => {
    const open = create();
    window.localStorage.setItem(key, store({ state: { [field]: other }, version: 0 }));
    window.dispatchEvent(
      new StorageEvent("storage", {
        key,
        newValue: window.localStorage.getItem(key),
      }),
    );
    expect((open.getState() as AnyState)[field]).toEqual(fallback);
    expect((create().getState() as AnyState)[field]).toEqual(other);
  });
});

describe("stored fields and operations", () => {
  it("a stored field named like an operation does not replace the operation", () => {
    window.localStorage.setItem("well-info-storage", store({ state: { setWellID: "oops" }, version: 0 }));
    const well = createWellStore();
    well.getState().setWellID("W-9");
    expect(well.getState().well_id).toBe("W-9");
  });

  it.each([
    ["series range", createSeriesRangeStore, "series-min-max-storage"],
    ["alias", createAliasStore, "alias-naming-storage"],
  ])("the %s store reports hasHydrated once loaded, even from an unreadable value", (_, create, key) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect((create().getState() as AnyState).hasHydrated).toBe(true);
    window.localStorage.setItem(key, "not json");
    expect((create().getState() as AnyState).hasHydrated).toBe(true);
  });

  it("the app-info store keeps its stored hasHydrated as it is", () => {
    expect(createAppInfoStore().getState().hasHydrated).toBe(false);
  });
});

describe("saving a second after the change (the live values)", () => {
  const key = "ostrane-rtm-storage";
  const writes = (spy: { mock: { calls: unknown[][] } }) => spy.mock.calls.filter(([k]) => k === key).length;

  it("saves the changes of a second in one write, with the last values", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const live = createLiveValuesStore();
      flushWrites();
      const spy = vi.spyOn(Storage.prototype, "setItem");
      // Ten records in the second, and a change of unit among them.
      for (let i = 1; i <= 10; i++) {
        live.getState().addNewPlotData({ hook_load: i });
        if (i === 5) live.getState().setCurrentUnit("Metric");
        vi.advanceTimersByTime(90);
      }
      expect(writes(spy)).toBe(0);
      vi.advanceTimersByTime(100);
      expect(writes(spy)).toBe(1);
      expect(stored(key).state).toMatchObject({ hook_load: 10, current_unit: "Metric" });
      // The next change starts the next second.
      live.getState().addNewPlotData({ hook_load: 11 });
      vi.advanceTimersByTime(999);
      expect(writes(spy)).toBe(1);
      vi.advanceTimersByTime(1);
      expect(writes(spy)).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it("saves what is pending when the page is hidden or goes away", () => {
    const live = createLiveValuesStore();
    flushWrites();
    live.getState().setCurrentUnit("Metric");
    window.dispatchEvent(new Event("pagehide"));
    expect(JSON.parse(window.localStorage.getItem(key) ?? "null").state.current_unit).toBe("Metric");
  });
});
