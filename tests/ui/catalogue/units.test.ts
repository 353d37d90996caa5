import { afterEach, describe, expect, it, vi } from "vitest";
import { CHART_PARAMETERS, unitEntryOf } from "../../../ui/src/charts/parameterTable";
import { builtInUnitEntries } from "../../../ui/src/charts/unitTable";
import { UnitTable, readout, roundTwoDecimals, selectorLabel } from "../../../ui/src/charts/units";
import { ALIAS_STORE_DEFAULTS } from "../../../ui/src/readouts/aliasStore";

afterEach(() => vi.restoreAllMocks());

const aliases = ALIAS_STORE_DEFAULTS as Record<string, unknown>;

describe("built-in unit table", () => {
  it("has 265 distinct entries; only entries whose two labels differ convert", () => {
    const entries = builtInUnitEntries();
    expect(new Set(entries.map(([name]) => name)).size).toBe(265);
    expect(entries.length).toBe(265);
    const wrong = entries.filter(
      ([, e]) => (e.english_unit === e.metric_unit) !== (e.conversion_factor === 1 && !e.conversion_offset),
    );
    expect(wrong.map(([name]) => name)).toEqual([]);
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
    ["angle_of_deviation", "°", "°"],
    ["interpretive_lithology", "", ""],
  ])("%s reads %j / %j", (name, english, metric) => {
    expect(new UnitTable().entry(name)).toMatchObject({ english_unit: english, metric_unit: metric });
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
    ["-999.25", "Metric", "-999.25", "kdn"],
    ["N/A", "Metric", "N/A", "kdn"],
    ["", "Metric", "", "kdn"],
  ])("%j in %s reads %j %s", (value, system, shown, unit) => {
    expect(readout(value, "hook_load", system, withFactor("hook_load", 1))).toEqual({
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

  it("with the built-in entries changes the number only where the two labels differ", () => {
    const table = new UnitTable();
    const changed = table.names().filter((name) => readout(12.34, name, "Metric", table).value !== 12.34);
    const relabelled = table.names().filter((name) => {
      const entry = table.entry(name);
      return entry?.english_unit !== entry?.metric_unit;
    });
    expect(changed).toEqual(relabelled);
  });

  it("keeps flags as they are", () => {
    expect(readout(true, "off_bottom", "Metric", new UnitTable())).toEqual({
      value: true,
      unit: "t/f",
    });
  });
});

// Each pair of labels of the built-in table against a value worked out by hand from the units' definitions.
describe("Metric readouts of the built-in entries", () => {
  const KNOWN: ReadonlyArray<[entry: string, english: number, metric: number, unit: string]> = [
    ["measured_depth", 10000, 3048, "m"],
    ["block_velocity", 100, 30.48, "m/min"],
    ["instant_rop", 50, 15.24, "m/hr"],
    ["mud_density_in", 10.2, 1.22, "g/cc"],
    ["pit_7_density", 8.33, 1, "g/cc"],
    ["total_pit_volume", 921.9, 146.57, "m³"],
    ["hook_load", 212.4, 94.48, "kdn"],
    ["mud_temperature_out", 96.3, 35.72, "°C"],
    ["mud_temperature_in", 212, 100, "°C"],
    ["mud_temperature_in", -40, -40, "°C"],
    ["mud_temperature_in", 32, 0, "°C"],
    ["delta_temperature_1", 18, 10, "C°"],
    ["temperature_gradient_1", 1, 1.82, "C°/m"],
    ["standpipe_pressure", 3000, 20684.27, "kpa"],
    ["flow_in_annulus", 500, 1892.71, "lpm"],
    ["pump_hydraulic_horsepower", 1000, 745.7, "kW"],
    ["bit_hydraulic_hp_per_square_inch", 2.5, 2889.59, "kW/m²"],
    ["bit_impact_force", 1000, 4448.22, "N"],
    ["yield_point", 15, 7.18, "pa"],
    ["velocity_at_collars", 10, 3.05, "mps"],
    ["bit_diameter", 8.5, 21.59, "cm"],
    ["mechanical_specific_energy", 30, 206.84, "Mpa"],
    ["volume_pumped", 921.9, 921.9, "bbls"],
    ["run_speed", 42.5, 42.5, "ft/min"],
    ["angle_of_deviation", 12.5, 12.5, "°"],
  ];

  it.each(KNOWN)("%s: %d reads %d %s", (entry, english, metric, unit) => {
    expect(readout(english, entry, "Metric", new UnitTable())).toEqual({ value: metric, unit });
  });

  it("covers every pair of labels the table holds", () => {
    const table = new UnitTable();
    const pair = (name: string) => `${table.entry(name)?.english_unit} → ${table.entry(name)?.metric_unit}`;
    const converting = new Set(
      table
        .names()
        .filter((n) => table.entry(n)?.english_unit !== table.entry(n)?.metric_unit)
        .map(pair),
    );
    const covered = new Set(KNOWN.map(([entry]) => pair(entry)));
    expect([...converting].filter((p) => !covered.has(p))).toEqual([]);
  });
});

describe("a units update and the built-in offset", () => {
  const update = (member: Record<string, unknown>) => {
    const table = new UnitTable();
    table.applyUnitsUpdate({ mud_temperature_out: member });
    return readout(96.3, "mud_temperature_out", "Metric", table);
  };

  it.each<[string, Record<string, unknown>, number, string]>([
    [
      "a factor for the same scales keeps the offset",
      { english_unit: "°F", metric_unit: "°C", conversion_factor: 0.5556 },
      35.73,
      "°C",
    ],
    [
      "the member's own offset wins",
      { english_unit: "°F", metric_unit: "°C", conversion_factor: 1, conversion_offset: "0" },
      96.3,
      "°C",
    ],
    [
      "other scales drop the offset",
      { english_unit: "°C", metric_unit: "K", conversion_factor: 1 },
      96.3,
      "K",
    ],
    [
      "an offset of the logger's own",
      { english_unit: "°C", metric_unit: "K", conversion_factor: 1, conversion_offset: 273.15 },
      369.45,
      "K",
    ],
  ])("%s", (_, member, value, unit) => {
    expect(update(member)).toEqual({ value, unit });
  });

  it("a factor received for a scale without an offset multiplies as before", () => {
    const table = new UnitTable();
    table.applyUnitsUpdate({
      measured_depth: { english_unit: "ft", metric_unit: "m", conversion_factor: 0.5 },
    });
    expect(readout(100, "measured_depth", "Metric", table)).toEqual({ value: 50, unit: "m" });
  });
});
