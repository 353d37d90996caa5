import { describe, expect, it } from "vitest";
import { checkRecord, deadband, enabledLimits, type AlarmLevel } from "../../../ui/src/alarms/limitWatch";
import { ALARM_DEFAULTS } from "../../../ui/src/alarms/alarmStore";
import { parseLimit, limitText } from "../../../ui/src/alarms/limitRules";
import { UnitTable } from "../../../ui/src/charts/units";

const HOOK = { parameter: "hook_load", field: "hook_load", min: 100, max: 400 };

// Feeds the values one record at a time and writes what each record started or ended.
function walk(values: unknown[], limits = [HOOK]) {
  const levels = new Map<string, AlarmLevel>();
  return values.map((v) =>
    checkRecord({ hook_load: v }, limits, levels)
      .map((e) => `${e.kind} ${e.level}`)
      .join(", "),
  );
}

describe("limit crossing", () => {
  it.each([
    ["a crossing and a clear return", [390, 401, 420, 395, 390], ["", "raised high", "", "cleared high", ""]],
    // 1 % of 400 is 4: hovering between 396 and 401 is one excursion, announced once.
    [
      "hovering at the limit",
      [401, 399, 401, 397, 402, 395.9],
      ["raised high", "", "", "", "", "cleared high"],
    ],
    ["low, then back by the deadband", [99, 100.5, 101.5], ["raised low", "", "cleared low"]],
    ["straight from low to high", [50, 450], ["raised low", "cleared low, raised high"]],
    [
      "a sensor gap is no return",
      [420, -999.25, "-999.25", null, "x", 380],
      ["raised high", "", "", "", "", "cleared high"],
    ],
    ["numeric text is a number", ["420", "380"], ["raised high", "cleared high"]],
    ["exactly at the limit is inside", [400, 100], ["", ""]],
  ])("%s", (_, values, expected) => {
    expect(walk(values)).toEqual(expected);
  });

  it("clears a parameter whose limit is switched off", () => {
    const levels = new Map<string, AlarmLevel>();
    checkRecord({ hook_load: 500 }, [HOOK], levels);
    const events = checkRecord({ hook_load: 500 }, [], levels);
    expect(events).toMatchObject([{ kind: "cleared", level: "high", parameter: "hook_load" }]);
    expect(levels.size).toBe(0);
  });

  it("watches the record field of a parameter named otherwise", () => {
    const limits = enabledLimits({ ...ALARM_DEFAULTS, total_gas_max_alarm: 5, hole_depth_enabled: false });
    const levels = new Map<string, AlarmLevel>();
    const events = checkRecord({ total_gas_sensor_1: 6, measured_depth: 1e9 }, limits, levels);
    expect(events).toMatchObject([{ parameter: "total_gas", field: "total_gas_sensor_1", level: "high" }]);
    expect(limits).toHaveLength(127);
  });

  it.each([
    [400, 4],
    [-200, 2],
    [0, 0.01],
  ])("the deadband at %s is %s", (limit, band) => {
    expect(deadband(limit)).toBe(band);
  });
});

describe("typing a limit", () => {
  const table = new UnitTable();
  it.each([
    ["412", "max", "English", 100, { ok: true, value: 412 }],
    ["", "max", "English", 100, { ok: true, value: 9_999_999 }],
    ["  -5.5 ", "min", "English", 100, { ok: true, value: -5.5 }],
    ["4o0", "max", "English", 100, { ok: false, error: "Enter a number" }],
    ["0x10", "max", "English", 100, { ok: false, error: "Enter a number" }],
    ["50", "max", "English", 100, { ok: false, error: "High must be above low" }],
    ["100", "min", "English", 100, { ok: false, error: "Low must be below high" }],
  ] as const)("%j as the %s limit (%s, other %s)", (text, bound, units, other, expected) => {
    expect(parseLimit(text, bound, "hook_load", units, other, table)).toEqual(expected);
  });

  it("converts a Metric entry back to the received unit and shows it converted", () => {
    const factor = 0.158987;
    table.applyUnitsUpdate({
      active_pit_volume: { english_unit: "bbls", metric_unit: "m³", conversion_factor: factor },
    });
    const typed = parseLimit("200", "max", "active_pit_volume", "Metric", 0, table);
    expect(typed.ok && Math.abs(typed.value * factor - 200) < 1e-9).toBe(true);
    expect(limitText(typed.ok ? typed.value : 0, "max", "active_pit_volume", "Metric", table)).toBe("200");
    expect(limitText(9_999_999, "max", "hook_load", "Metric", table)).toBe("");
  });
});
