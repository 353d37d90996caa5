// The catalogue as the window's screens use it: labels from the window's alias store, readouts in the
// live-values store's unit system.
import { afterEach, describe, expect, it } from "vitest";
import {
  chartReadout,
  chartSelectorLabel,
  chartSelectorOptions,
  unitTable,
} from "../../../ui/src/charts/catalogue";
import { useAliasStore } from "../../../ui/src/readouts/aliasStore";
import { useLiveValuesStore } from "../../../ui/src/history/liveValuesStore";

afterEach(() => {
  useLiveValuesStore.getState().setCurrentUnit("English");
  useAliasStore.getState().setHookLoadAlias("Hookload");
});

describe("the window's catalogue", () => {
  it("labels every chartable parameter in index order and follows a renamed alias at once", () => {
    const options = chartSelectorOptions();
    expect(options).toHaveLength(196);
    expect(options[1]).toEqual({ value: "hook-load", label: "Hookload (klb)" });
    useAliasStore.getState().setHookLoadAlias("HKLD");
    expect(chartSelectorLabel("hook-load")).toBe("HKLD (klb)");
  });

  it("reads out a chart parameter through its unit entry in the live unit system", () => {
    expect(chartReadout("hole-depth", "1000.005")).toEqual({ value: "1000.005", unit: "ft" });
    useLiveValuesStore.getState().setCurrentUnit("Metric");
    expect(chartReadout("hole-depth", "1000.005")).toEqual({ value: 304.8, unit: "m" });
    expect(chartReadout("mud-temperature-out-sensor-2", 80)).toEqual({ value: 26.67, unit: "°C" });
    expect(unitTable.entry("measured_depth")?.metric_unit).toBe("m");
  });
});
