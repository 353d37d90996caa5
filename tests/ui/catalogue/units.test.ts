import { afterEach, describe, expect, it, vi } from "vitest";
import { CHART_PARAMETERS, unitEntryOf } from "../../../ui/src/charts/parameterTable";
import { builtInUnitEntries } from "../../../ui/src/charts/unitTable";
import { UnitTable, readout, roundTwoDecimals, selectorLabel } from "../../../ui/src/charts/units";
import { ALIAS_STORE_DEFAULTS } from "../../../ui/src/readouts/aliasStore";

afterEach(() => vi.restoreAllMocks());

const aliases = ALIAS_STORE_DEFAULTS as Record<string, unknown>;

describe("built-in unit table", () => {
  it("has 265 distinct entries, each with factor 1", () => {
    const entries = builtInUnitEntries();
    expect(new Set(entries.map(([name]) => name)).size).toBe(265);
    expect(entries.length).toBe(265);
    expect(entries.every(([, e]) => e.conversion_factor === 1)).toBe(true);
  });

  it("has an entry for every chartable parameter", () => {
    const table = new UnitTable();
    expect(CHART_PARAMETERS.filter((p) => !table.entry(unitEntryOf(p.key))).map((p) => p.key)).toEqual([]);
  });

  it.each([
    ["measured_depth", "ft", "m"],
    ["hook_load", "klb", "kdn"],
    ["mud_temperature_out", "°F", "°C"],
    ["pit_20_temperature", "F°", "C°"],
    ["trip_pump_4_volume", "bbls", "m³"],
    ["volume_pumped", "bbls", "bbls"],
    ["run_speed", "ft/min", "ft/min"],
    ["block_velocity", "ft/min", "m/min"],
    ["critical_velocity", "psi", "kpa"],
    ["bit_hydraulic_hp_per_square_inch", "hp/in²", "kW/m²"],
    ["interpretive_lithology", "", ""],
  ])("%s reads %j / %j", (name, english, metric) => {
    expect(new UnitTable().entry(name)).toEqual({
      english_unit: english,
      metric_unit: metric,
      conversion_factor: 1,
    });
  });

  it("gives each table its own entries", () => {
    const a = new UnitTable();
    a.applyUnitsUpdate({
      hook_load: { english_unit: "x", metric_unit: "y", conversion_factor: 2 },
    });
    expect(new UnitTable().entry("hook_load")?.english_unit).toBe("klb");
  });
});

describe("selector label", () => {
  it.each([
    ["hook-load", "Hookload (klb)"],
    ["hole-depth", "HoleDepth (ft)"],
    ["mud-temperature-out-sensor-1", "Temp_Out_1 (°F)"],
    ["total-gas-sensor-1", "Total_Gas_1 (units)"],
    ["methane-1", "C1_1 (ppm)"],
    ["d-exponent", "DxC ()"],
  ])("%s reads %s by default", (key, label) => {
    expect(selectorLabel(key, aliases, new UnitTable())).toBe(label);
  });

  it("follows a units update of the parameter's unit entry, in English whatever the unit system", () => {
    const table = new UnitTable();
    table.applyUnitsUpdate({
      measured_depth: {
        english_unit: "m",
        metric_unit: "km",
        conversion_factor: 1,
      },
    });
    expect(selectorLabel("hole-depth", aliases, table)).toBe("HoleDepth (m)");
  });

  it("follows the alias store, and falls back to the default alias where a label has no value", () => {
    const table = new UnitTable();
    expect(selectorLabel("hook-load", { ...aliases, hook_load_alias: "HKLD" }, table)).toBe("HKLD (klb)");
    expect(selectorLabel("total-gas-sensor-1", { ...aliases, total_gas_alias: "TG" }, table)).toBe(
      "TG (units)",
    );
    expect(selectorLabel("hook-load", { ...aliases, hook_load_alias: undefined }, table)).toBe(
      "Hookload (klb)",
    );
  });
});

describe("units update", () => {
  it("replaces only entries named in it; chart keys that are no entry change nothing", () => {
    const table = new UnitTable();
    const before = table.names().map((n) => [n, { ...table.entry(n) }]);
    // Parsed, as the logger's message is, so "__proto__" is an own member.
    table.applyUnitsUpdate(
      JSON.parse(
        '{"hole_depth": {"english_unit": "m"}, "__proto__": {"english_unit": "x"}, "toString": null}',
      ),
    );
    expect(table.names().map((n) => [n, { ...table.entry(n) }])).toEqual(before);
  });

  it("stops at a member without a value, keeping members before it, and logs the failure", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const table = new UnitTable();
    table.applyUnitsUpdate({
      hook_load: {
        english_unit: "t",
        metric_unit: "kN",
        conversion_factor: 4.448,
      },
      weight_on_bit: null,
      pump_pressure: {
        english_unit: "bar",
        metric_unit: "bar",
        conversion_factor: 1,
      },
    });
    expect(table.entry("hook_load")).toEqual({
      english_unit: "t",
      metric_unit: "kN",
      conversion_factor: 4.448,
    });
    expect(table.entry("weight_on_bit")?.english_unit).toBe("klb");
    expect(table.entry("pump_pressure")?.english_unit).toBe("psi");
    expect(error).toHaveBeenCalledWith("Fetching parameter units failed", expect.any(Error));
  });

  it("a null member that names no entry is ignored like any other such member", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const table = new UnitTable();
    table.applyUnitsUpdate({
      no_such_entry: null,
      hook_load: { english_unit: "t", metric_unit: "kN" },
    });
    expect(table.entry("hook_load")?.english_unit).toBe("t");
    expect(error).not.toHaveBeenCalled();
  });

  it("empties the fields a member lacks", () => {
    const table = new UnitTable();
    table.applyUnitsUpdate({
      hook_load: { metric_unit: "kN" },
      weight_on_bit: "text",
    });
    expect(table.entry("hook_load")).toEqual({
      english_unit: "",
      metric_unit: "kN",
      conversion_factor: null,
    });
    expect(table.entry("weight_on_bit")).toEqual({
      english_unit: "",
      metric_unit: "",
      conversion_factor: null,
    });
  });

  it.each([["not an object"], [[{ hook_load: {} }]], [42]])("rejects units %j as a whole", (units) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const table = new UnitTable();
    table.applyUnitsUpdate(units);
    expect(table.entry("hook_load")?.english_unit).toBe("klb");
    expect(error).toHaveBeenCalledWith("Fetching parameter units failed", expect.any(Error));
  });
});

describe("two-decimal rounding", () => {
  it.each([
    [1.005, 1.01],
    [-1.005, -1.01],
    [2.675, 2.68],
    [1.004999, 1],
    [0.125, 0.13],
    [-999.25, -999.25],
    [123456.785, 123456.79],
    [0, 0],
  ])("%d → %d", (value, expected) => {
    expect(roundTwoDecimals(value)).toBe(expected);
  });
});

describe("readout rule", () => {
  const withFactor = (name: string, factor: unknown) => {
    const table = new UnitTable();
    table.applyUnitsUpdate({
      [name]: {
        english_unit: "klb",
        metric_unit: "kdn",
        conversion_factor: factor,
      },
    });
    return table;
  };

  it.each<[unknown, string, unknown, string]>([
    ["12.345", "English", "12.345", "klb"],
    [12.345, "English", 12.345, "klb"],
    [12.345, "Metric", 12.35, "kdn"],
    ["12.345", "Metric", 12.35, "kdn"],
    [1.005, "Metric", 1.01, "kdn"],
    [-999.25, "Metric", -999.25, "kdn"],
    ["N/A", "Metric", "N/A", "kdn"],
    ["", "Metric", "", "kdn"],
  ])("%j in %s reads %j %s", (value, system, shown, unit) => {
    expect(readout(value, "hook_load", system, new UnitTable())).toEqual({
      value: shown,
      unit,
    });
  });

  it("multiplies by a received factor in Metric only", () => {
    const table = withFactor("hook_load", 0.5);
    expect(readout(100, "hook_load", "Metric", table)).toEqual({
      value: 50,
      unit: "kdn",
    });
    expect(readout(100, "hook_load", "English", table)).toEqual({
      value: 100,
      unit: "klb",
    });
    expect(readout("100", "hook_load", "Metric", withFactor("hook_load", "0.25"))).toEqual({
      value: 25,
      unit: "kdn",
    });
  });

  it("shows the value as received when the factor was emptied", () => {
    expect(readout(100, "hook_load", "Metric", withFactor("hook_load", undefined))).toEqual({
      value: 100,
      unit: "kdn",
    });
  });

  it("with the built-in factors changes only the unit, never the number", () => {
    const table = new UnitTable();
    const changed = table.names().filter((name) => readout(12.34, name, "Metric", table).value !== 12.34);
    expect(changed).toEqual([]);
  });

  it("keeps flags as they are", () => {
    expect(readout(true, "off_bottom", "Metric", new UnitTable())).toEqual({
      value: true,
      unit: "t/f",
    });
  });
});
