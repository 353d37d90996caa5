import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  aliasKeyOf,
  CHART_PARAMETERS,
  historyArrayOf,
  indexOfKey,
  rangeStemOf,
  recordFieldOf,
  underscoreOf,
  unitEntryOf,
} from "../../../ui/src/charts/parameterTable";
import { createSeriesRangeStore } from "../../../ui/src/charts/seriesRangeStore";
import { createPanelColorStore } from "../../../ui/src/charts/panelColorStore";
import { createChartConfigStore } from "../../../ui/src/charts/chartConfigStore";
import { createAliasStore } from "../../../ui/src/readouts/aliasStore";
import { createGaugeStore, GAUGE_RANGE_FIELDS } from "../../../ui/src/readouts/gaugeStore";

type AnyState = Record<string, unknown>;

beforeEach(() => window.localStorage.clear());

describe("chartable parameter table", () => {
  it("holds every index once, in order", () => {
    expect(CHART_PARAMETERS.map((p) => p.index)).toEqual(CHART_PARAMETERS.map((_, i) => i));
    expect(new Set(CHART_PARAMETERS.map((p) => p.key)).size).toBe(CHART_PARAMETERS.length);
  });

  it.each([
    [
      "hook-load",
      1,
      "hook_load",
      "hook_load",
      "hook_load_array",
      "hook_load_alias",
      "hook_load",
      "hook_load",
    ],
    [
      "hole-depth",
      5,
      "hole_depth",
      "measured_depth",
      "hole_depth_array",
      "hole_depth_alias",
      "measured_depth",
      "hole_depth",
    ],
    [
      "mud-temperature-out-sensor-1",
      9,
      "mud_temperature_out_sensor_1",
      "mud_temperature_out_sensor_1",
      "mud_temperature_out_sensor_one_array",
      "mud_temperature_out_sensor_1_alias",
      "mud_temperature_out",
      "mud_temperature_out",
    ],
    [
      "total-gas-sensor-1",
      12,
      "total_gas_sensor_1",
      "total_gas_sensor_1",
      "total_gas_sensor_one_array",
      "total_gas_alias",
      "total_gas",
      "total_gas",
    ],
    [
      "pit-11-volume",
      63,
      "pit_11_volume",
      "pit_11_volume",
      "pit_11_volume_array",
      "pit_11_volume_alias",
      "pit_11_volume",
      "pit_11_volume",
    ],
    [
      "torque-force-top-drive",
      117,
      "torque_force_top_drive",
      "top_drive_torque_force",
      "torque_force_top_drive_array",
      "torque_force_top_drive_alias",
      "torque_force_top_drive",
      "torque_force_top_drive",
    ],
    [
      "methane-1",
      106,
      "methane_1",
      "methane_1",
      "methane_1_array",
      "methane_1_alias",
      "methane",
      "methane_1",
    ],
    [
      "rotary-torque",
      195,
      "rotary_torque",
      "rotary_torque",
      "rotary_torque_array",
      "rotary_torque_alias",
      "rotary_torque",
      "rotary_torque",
    ],
  ])(
    "%s: index, underscore form, record field, array, alias key, unit entry, range stem",
    (key, index, under, field, array, alias, unit, stem) => {
      expect([
        indexOfKey(key),
        underscoreOf(key),
        recordFieldOf(key),
        historyArrayOf(key),
        aliasKeyOf(key),
        unitEntryOf(key),
        rangeStemOf(key),
      ]).toEqual([index, under, field, array, alias, unit, stem]);
    },
  );

  it("agrees with the alias store: every chartable parameter has its alias field with the same default label", () => {
    const aliases = createAliasStore().getState() as AnyState;
    const mismatched = CHART_PARAMETERS.filter((p) => aliases[aliasKeyOf(p.key)] !== p.defaultAlias).map(
      (p) => p.key,
    );
    expect(mismatched).toEqual([]);
  });

  it("agrees with the range store: every chartable parameter has a minimum of 0 and a maximum", () => {
    const ranges = createSeriesRangeStore().getState() as AnyState;
    const missing = CHART_PARAMETERS.filter(
      (p) =>
        ranges[`${rangeStemOf(p.key)}_min`] !== 0 || typeof ranges[`${rangeStemOf(p.key)}_max`] !== "number",
    ).map((p) => p.key);
    expect(missing).toEqual([]);
    expect(ranges).toMatchObject({
      hole_depth_max: 2000,
      pit_5_density_max: 120,
      pit_12_temperature_max: 250,
      top_drive_torque_max: 144,
      rotary_torque_max: 100,
    });
    expect(ranges.total_gas_sensor_1_max).toBeUndefined();
  });
});

describe("fresh installation defaults", () => {
  it("shows Chart One with its six parameters in its six colours", () => {
    const chart = createChartConfigStore().getState();
    const colors = createPanelColorStore("one").getState() as AnyState;
    const slots = ["One", "Two", "Three", "Four", "Five", "Six"];
    expect(slots.map((s) => (chart as unknown as AnyState)[`chartOneSelect${s}Selected`])).toEqual([
      "pump-pressure",
      "hook-load",
      "block-position",
      "mud-temperature-out-sensor-1",
      "mud-density-in",
      "mud-density-out",
    ]);
    expect(slots.map((s) => colors[`chart_one_series_${s.toLowerCase()}_color_picker_color`])).toEqual([
      "#4caf50",
      "#9c27b0",
      "#ffeb3b",
      "#f44336",
      "#2196f3",
      "#003",
    ]);
  });
});

describe("setAlias", () => {
  it("takes every label from the record; a label it lacks is left without a value, other members are ignored", () => {
    const store = createAliasStore();
    store.getState().setAlias({ hook_load_alias: "HKLD", total_gas_alias: 5, not_a_field: "x" });
    const state = store.getState() as AnyState;
    expect(state.hook_load_alias).toBe("HKLD");
    expect(state.total_gas_alias).toBe(5);
    expect(state.pit_1_volume_alias).toBeUndefined();
    expect(state.not_a_field).toBeUndefined();
    // A label left without a value is not saved, so the next window starts from its default.
    expect((createAliasStore().getState() as AnyState).pit_1_volume_alias).toBe("Pit_1");
  });

  it.each([null, undefined, "aliases"])("ignores %j", (value) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = createAliasStore();
    store.getState().setAlias(value);
    expect((store.getState() as AnyState).hook_load_alias).toBe("Hookload");
  });
});

describe("gauge configuration from the logger", () => {
  it("reads each range as a number, keeps ranges it does not send and survives a restart", () => {
    const store = createGaugeStore();
    store.getState().setGaugeConfig({
      pump_pressure_gauge_max: 5000,
      hookload_gauge_max: "650",
      rotary_rpm_gauge_min: "x",
    });
    const state = createGaugeStore().getState();
    expect(state.pump_pressure_gauge_max).toBe(5000);
    expect(state.hookload_gauge_max).toBe(650);
    expect(state.block_velocity_gauge_max).toBe(1000);
    expect(store.getState().rotary_rpm_gauge_min).toBeNaN();
  });

  it("ignores a missing gauge config", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = createGaugeStore();
    store.getState().setGaugeConfig(undefined);
    expect(store.getState().pump_1_rate_gauge_max).toBe(150);
  });

  it("reset removes the leftover separate range items and keeps the store's values", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    for (const field of GAUGE_RANGE_FIELDS) window.localStorage.setItem(field, "1");
    window.localStorage.setItem("unrelated", "1");
    const store = createGaugeStore();
    store.getState().resetGaugeConfig();
    expect(console.log).toHaveBeenCalledWith(
      "Gauge Config: Resetting Gauge config before setting from Mongo",
    );
    expect(GAUGE_RANGE_FIELDS.filter((f) => window.localStorage.getItem(f) !== null)).toEqual([]);
    expect(window.localStorage.getItem("unrelated")).toBe("1");
    expect(createGaugeStore().getState().hookload_gauge_max).toBe(500);
  });
});
