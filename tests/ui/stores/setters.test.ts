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
type Factory = () => { getState(): unknown };

const FACTORIES: Record<string, Factory> = {
  appInfo: createAppInfoStore,
  well: createWellStore,
  liveValues: createLiveValuesStore,
  chartConfig: createChartConfigStore,
  seriesRange: createSeriesRangeStore,
  chartTwoColors: () => createPanelColorStore("two"),
  alias: createAliasStore,
  colorBox: createColorBoxStore,
  gauge: createGaugeStore,
  pit: createPitStore,
  alarm: createAlarmStore,
};

const KEYS: Record<string, string> = {
  appInfo: "app-info-storage-360",
  well: "well-info-storage",
  liveValues: "ostrane-rtm-storage",
  chartConfig: "chart-config-storage",
  seriesRange: "series-min-max-storage",
  chartTwoColors: "chart_two_color_selector_changer",
  alias: "alias-naming-storage",
  colorBox: "color-box-storage-storage",
  gauge: "gauge-storage",
  pit: "pit-storage",
  alarm: "alarm-min-max-storage",
};

function call(storeName: string, setter: string, value: unknown) {
  const instance = FACTORIES[storeName]();
  const state = instance.getState() as AnyState;
  expect(typeof state[setter], `${storeName}.${setter}`).toBe("function");
  (state[setter] as (v: unknown) => void)(value);
  return instance.getState() as AnyState;
}

beforeEach(() => window.localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("setters convert their argument to the field's type", () => {
  it.each([
    // store, setter, field, argument, stored value
    ["appInfo", "setEmailAddress", "email_address", 42, "42"],
    ["appInfo", "setTransID", "transmission_id", 1001, "1001"],
    ["appInfo", "setTransmitNetwork", "transmit_network", null, "null"],
    ["appInfo", "setSelectedNetwork", "selected_network", "MQTT", "MQTT"],
    ["appInfo", "setScrollTime", "scrollTime", "1800000", 1_800_000],
    ["appInfo", "setZoomFactor", "zoom_factor", "0.9", 0.9],
    ["appInfo", "setMemOptActive", "memOptActive", "false", true],
    ["appInfo", "setMemOptActive", "memOptActive", 0, false],
    ["appInfo", "setSlidFlag", "sliding__flag", 1, true],
    ["appInfo", "setBlockPositionMaxCal", "block_position_max_cal", "130", 130],
    ["well", "setWellID", "well_id", 77, "77"],
    ["well", "setTargetDepth", "target_depth", "15000", 15_000],
    ["well", "setTargetDepth", "target_depth", "deep", NaN],
    ["well", "setIsTripTank2Active", "is_trip_tank_2_active", "", false],
    ["well", "setStoreActivePitArray", "active_pit_array", ["pit_1", "pit_3"], ["pit_1", "pit_3"]],
    ["liveValues", "setActivetripTank1", "activeTripTank1", 5, "5"],
    ["liveValues", "setActiveROP", "active_rop_selector", "average_rop", "average_rop"],
    ["liveValues", "setAddToSampleValue", "addToSampleValue", "30", 30],
    ["liveValues", "setBitDiameter", "bit_diameter", 8.5, 8.5],
    ["liveValues", "setTripTankDeviation", "trip_tank_deviation", "-2.5", "-2.5"],
    ["chartConfig", "setChartOneSelectOneSelected", "chartOneSelectOneSelected", 7, 7],
    ["chartConfig", "setChartFourSelectSixSelected", "chartFourSelectSixSelected", "bit-depth", "bit-depth"],
    ["chartConfig", "setManyCardFor12", "manyCardFor12", "bit_depth", "bit_depth"],
    ["chartConfig", "setCurrentCardForThree", "currentCardForThree", 3, "3"],
    ["chartConfig", "setChartDiff", "disableChartDiff", 1, true],
    ["chartConfig", "setLineWidth", "line_width", "2", 2],
    ["chartConfig", "setChartTheme", "chart_theme", "White Mode", "White Mode"],
    ["chartConfig", "setCurrentScreenName", "current_screen_name", 5, "5"],
    ["seriesRange", "setTotalGasMax", "total_gas_max", "750", 750],
    ["seriesRange", "setMudTemperatureOutMin", "mud_temperature_out_min", "-10", -10],
    ["seriesRange", "setTripTankDeviationMax", "trip_tank_deviation_max", 40, 40],
    ["seriesRange", "setPit12DensityMax", "pit_12_density_max", "300", 300],
    [
      "chartTwoColors",
      "setChartTwoSeriesSixColorPickerColor",
      "chart_two_series_six_color_picker_color",
      "red",
      "red",
    ],
    ["alias", "setHoleDepthAlias", "hole_depth_alias", 12, "12"],
    ["alias", "setPit12TemperatureAlias", "pit_12_temperature_alias", "P12T", "P12T"],
    ["alias", "setTotalGasAlias", "total_gas_alias", "TG", "TG"],
    ["colorBox", "setTVDColorBox", "tvdColorBox", "#010203", "#010203"],
    ["colorBox", "setManyCard7ColorBox", "manyCard7ColorBox", "#0a0b0c", "#0a0b0c"],
    ["gauge", "setGaugeSelectorThree", "gaugeSelectorThree", "mud_temperature_out", "mud_temperature_out"],
    ["pit", "setPit20Capacity", "pit_20_capacity", "750", 750],
    ["pit", "setTripTank2Enable", "is_trip_tank_2_enable", undefined, false],
    ["alarm", "toggleAlarm", "alarm_is_silent", 0, false],
    ["alarm", "setHoleDepthMinAlarm", "hole_depth_min_alarm", "-5", -5],
    ["alarm", "setDExponentEnabled", "d_exponent_enabled", "", false],
  ])("%s.%s stores %s", (storeName, setter, field, argument, expected) => {
    const state = call(storeName, setter, argument);
    expect(state[field]).toEqual(expected);
    // What is written is what a later window reads (JSON turns not-a-number into null).
    flushWrites();
    const saved = JSON.parse(window.localStorage.getItem(KEYS[storeName]) ?? "null");
    expect(saved.state[field]).toEqual(JSON.parse(JSON.stringify(expected)));
  });
});

describe("setters that store only on a change", () => {
  const writesOf = (spy: { mock: { calls: unknown[][] } }, key: string) =>
    spy.mock.calls.filter(([written]) => written === key).length;

  it.each([
    // store, key, setter, current value as stored, an argument equal to it, a different argument
    ["appInfo", "app-info-storage-360", "setBlockPositionMaxCal", 120, "120", 90],
    ["appInfo", "app-info-storage-360", "setAppMode", "Simulation", "Simulation", "Live"],
    ["appInfo", "app-info-storage-360", "setClientLogoBase64", "QUJD", "QUJD", "REVG"],
    ["well", "well-info-storage", "setCompanyId", "demo", "demo", "acme"],
    ["well", "well-info-storage", "setRigId", "demo", "demo", "rig-4"],
    ["well", "well-info-storage", "setMudLoggingUnitId", "demo", "demo", "mlu-2"],
    ["well", "well-info-storage", "setTargetDepth", 12_000, "12000", 12_500],
    ["well", "well-info-storage", "setTargetDepth", 12_000, "12000.0", "12500"],
  ])(
    "%s.%s writes nothing for an equal value and writes a different one",
    (storeName, key, setter, current, same, changed) => {
      const instance = FACTORIES[storeName]();
      const set = (value: unknown) =>
        ((instance.getState() as AnyState)[setter] as (v: unknown) => void)(value);
      set(current);
      const spy = vi.spyOn(Storage.prototype, "setItem");
      set(same);
      expect(writesOf(spy, key)).toBe(0);
      set(changed);
      expect(writesOf(spy, key)).toBe(1);
    },
  );

  it.each([
    ["appInfo", "app-info-storage-360", "setEmailAddress", "a@b.co"],
    ["appInfo", "app-info-storage-360", "setTransmitNetwork", "net"],
    ["well", "well-info-storage", "setWellID", "W-1"],
    ["liveValues", "ostrane-rtm-storage", "setCurrentUnit", "Metric"],
    ["chartConfig", "chart-config-storage", "setLineWidth", 2],
    ["alias", "alias-naming-storage", "setHookLoadAlias", "HL"],
    ["pit", "pit-storage", "setPit1Capacity", 900],
  ])("%s.%s writes every time, even when the value is unchanged", (storeName, key, setter, value) => {
    const instance = FACTORIES[storeName]();
    const set = (v: unknown) => ((instance.getState() as AnyState)[setter] as (v: unknown) => void)(v);
    set(value);
    flushWrites();
    const spy = vi.spyOn(Storage.prototype, "setItem");
    // A store that saves after the task (the live values) saves each task's changes once.
    set(value);
    flushWrites();
    set(value);
    flushWrites();
    expect(writesOf(spy, key)).toBe(2);
    expect(JSON.parse(window.localStorage.getItem(key) ?? "null").state).toBeDefined();
  });
});
