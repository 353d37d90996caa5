// The rules of the "Alarm limits" window, apart from its drawing: limits are stored in the unit the rig sends
// (the English system) and shown and typed in the current unit system; a limit at its default (±9,999,999)
// means "none" and shows as an empty field.
import { roundTwoDecimals, unitTable, type UnitTable } from "../charts/units";
import { ALARM_LIMIT_DEFAULTS, alarmUnitEntry } from "./alarmTable";

export type Bound = "min" | "max";

const DEFAULT_OF: Record<Bound, number> = { min: ALARM_LIMIT_DEFAULTS.min, max: ALARM_LIMIT_DEFAULTS.max };

function factorOf(parameter: string, unitSystem: string, table: UnitTable): number {
  if (unitSystem !== "Metric") return 1;
  const factor = table.entry(alarmUnitEntry(parameter))?.conversion_factor;
  return typeof factor === "number" && Number.isFinite(factor) && factor !== 0 ? factor : 1;
}

export function unitOf(parameter: string, unitSystem: string, table: UnitTable = unitTable): string {
  const entry = table.entry(alarmUnitEntry(parameter));
  if (!entry) return "";
  return unitSystem === "Metric" ? entry.metric_unit : entry.english_unit;
}

/** A stored limit as the field shows it: "" for none, else in the current unit system, two decimals. */
export function limitText(
  stored: unknown,
  bound: Bound,
  parameter: string,
  unitSystem: string,
  table: UnitTable = unitTable,
): string {
  const n = Number(stored);
  if (!Number.isFinite(n) || n === DEFAULT_OF[bound]) return "";
  return String(roundTwoDecimals(n * factorOf(parameter, unitSystem, table)));
}

export type LimitInput = { ok: true; value: number } | { ok: false; error: string };

/**
 * A typed limit checked against the other bound (both stored values): numbers only, empty for none, and the low
 * limit below the high one. The answer is the value to store, in the received unit.
 */
export function parseLimit(
  text: string,
  bound: Bound,
  parameter: string,
  unitSystem: string,
  other: unknown,
  table: UnitTable = unitTable,
): LimitInput {
  const trimmed = text.trim();
  let value: number;
  if (trimmed === "") {
    value = DEFAULT_OF[bound];
  } else {
    // Number("") is 0 and Number("0x10") is 16: only plain decimal numbers are limits.
    if (!/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(trimmed)) return { ok: false, error: "Enter a number" };
    value = Number(trimmed) / factorOf(parameter, unitSystem, table);
    if (!Number.isFinite(value)) return { ok: false, error: "Enter a number" };
  }
  const otherValue = Number(other);
  if (bound === "min" && !(value < otherValue)) return { ok: false, error: "Low must be below high" };
  if (bound === "max" && !(value > otherValue)) return { ok: false, error: "High must be above low" };
  return { ok: true, value };
}
