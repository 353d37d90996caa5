// Checks live records against the enabled alarm limits. A parameter goes "high" above its high limit and "low"
// below its low limit, and returns to normal only once it is back inside by the deadband, so a value hovering
// at a limit neither flickers nor announces itself twice. Pure: the dashboard feeds records and acts on the
// excursions returned (alarmCentre.ts).
import { ALARM_PARAMETERS, alarmRecordField } from "./alarmTable";

const PARAMETER_OF_FIELD = new Map(ALARM_PARAMETERS.map((p) => [alarmRecordField(p), p]));

export type AlarmLevel = "high" | "low";

export interface Limit {
  parameter: string;
  /** the record field it watches */
  field: string;
  min: number;
  max: number;
}

/** An excursion that starts, or one that ends, with the record's value. */
export interface LimitEvent {
  parameter: string;
  field: string;
  kind: "raised" | "cleared";
  level: AlarmLevel;
  value: number;
  limit: number;
}

// A return inside the limits by 1 % of the limit (0.01 at least, for limits at 0) ends an excursion.
export const DEADBAND_FRACTION = 0.01;
const DEADBAND_FLOOR = 0.01;

export function deadband(limit: number): number {
  return Math.max(Math.abs(limit) * DEADBAND_FRACTION, DEADBAND_FLOOR);
}

const NULL_VALUE = -999.25;

/** The enabled limits of an alarm settings state, read once per change of the settings, not per record. */
export function enabledLimits(settings: Readonly<Record<string, unknown>>): Limit[] {
  const limits: Limit[] = [];
  for (const parameter of ALARM_PARAMETERS) {
    if (settings[`${parameter}_enabled`] !== true) continue;
    const min = Number(settings[`${parameter}_min_alarm`]);
    const max = Number(settings[`${parameter}_max_alarm`]);
    if (!Number.isFinite(min) || !Number.isFinite(max)) continue;
    limits.push({ parameter, field: alarmRecordField(parameter), min, max });
  }
  return limits;
}

function numberOf(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) && value !== NULL_VALUE ? value : null;
  if (typeof value === "string" && value.trim() !== "") return numberOf(Number(value));
  return null;
}

function levelFor(value: number, limit: Limit, current: AlarmLevel | undefined): AlarmLevel | undefined {
  if (value > limit.max) return "high";
  if (value < limit.min) return "low";
  // Inside the limits: an excursion lasts until the value is back by the deadband.
  if (current === "high" && value > limit.max - deadband(limit.max)) return "high";
  if (current === "low" && value < limit.min + deadband(limit.min)) return "low";
  return undefined;
}

/**
 * Checks one record. `levels` (record field → level) is updated in place; the events say what started and what
 * ended. A parameter the record lacks, or holds as -999.25, keeps its state: a sensor gap is no return to normal.
 * A parameter whose limit is no longer enabled is cleared.
 */
export function checkRecord(
  record: Readonly<Record<string, unknown>>,
  limits: readonly Limit[],
  levels: Map<string, AlarmLevel>,
): LimitEvent[] {
  const events: LimitEvent[] = [];
  const watched = new Set<string>();
  for (const limit of limits) {
    watched.add(limit.field);
    const value = numberOf(record[limit.field]);
    if (value === null) continue;
    const current = levels.get(limit.field);
    const next = levelFor(value, limit, current);
    if (next === current) continue;
    const base = { parameter: limit.parameter, field: limit.field, value };
    if (current) {
      events.push({
        ...base,
        kind: "cleared",
        level: current,
        limit: current === "high" ? limit.max : limit.min,
      });
      levels.delete(limit.field);
    }
    if (next) {
      events.push({ ...base, kind: "raised", level: next, limit: next === "high" ? limit.max : limit.min });
      levels.set(limit.field, next);
    }
  }
  for (const [field, level] of [...levels]) {
    if (watched.has(field)) continue;
    levels.delete(field);
    events.push({
      parameter: PARAMETER_OF_FIELD.get(field) ?? field,
      field,
      kind: "cleared",
      level,
      value: Number.NaN,
      limit: Number.NaN,
    });
  }
  return events;
}
