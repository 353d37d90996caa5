// The dial gauges' choices and the arithmetic of a dial: which record field a choice shows, its title, unit
// and scale maximum, the graduation labels and where the needle points. No window here.
import { GAUGE_DEFAULTS, type GaugeData, type GaugeRangeField } from "./gaugeStore";

export interface GaugeChoice {
  key: string;
  caption: string;
  /** record field shown */
  field: string;
  /** the parameter whose alias titles the gauge */
  titleKey: string;
  unit: string;
  maxField: GaugeRangeField;
}

/** The ten choices of every gauge menu, in menu order. Units are fixed: the dial shows values as received. */
export const GAUGE_CHOICES: readonly GaugeChoice[] = [
  ["block_velocity", "Block Velocity", "block_velocity", "ft/min", "block_velocity_gauge_max"],
  ["pump_1_rate", "Pump 1 Rate", "pump_1_rate", "SPM", "pump_1_rate_gauge_max"],
  ["pump_2_rate", "Pump 2 Rate", "pump_2_rate", "SPM", "pump_2_rate_gauge_max"],
  ["pump_3_rate", "Pump 3 Rate", "pump_3_rate", "SPM", "pump_3_rate_gauge_max"],
  ["pump_4_rate", "Pump 4 Rate", "pump_4_rate", "SPM", "pump_4_rate_gauge_max"],
  ["pump_pressure", "Pump Pressure", "pump_pressure", "Psi", "pump_pressure_gauge_max"],
  ["weight_on_bit", "Weight On Bit", "weight_on_bit", "KLBS", "weight_on_bit_gauge_max"],
  ["hook_load", "Hookload", "hook_load", "KLBS", "hookload_gauge_max"],
  ["rotary_rpm", "Rotary RPM", "rotary_rpm", "RPM", "rotary_rpm_gauge_max"],
  ["mud_temperature_out", "Temp.Out", "mud_temperature_out_sensor_1", "°F", "mud_temperature_out_gauge_max"],
].map(([key, caption, field, unit, maxField]) => ({
  key,
  caption,
  field,
  titleKey: field,
  unit,
  maxField: maxField as GaugeRangeField,
}));

/** What a gauge draws for its stored choice; null draws no dial. */
export interface GaugeSpec {
  field: string;
  /** alias key of the title, or a fixed title */
  titleKey: string | null;
  fixedTitle?: string;
  unit: string;
  max: number;
}

// A choice that only a stored value can reach (no menu entry), with fixed title and range.
const STANDPIPE: GaugeSpec = {
  field: "standpipe_pressure",
  titleKey: null,
  fixedTitle: "StndpipePres",
  unit: "Psi",
  max: 2200,
};

/**
 * The scale maximum from the range store. A range the logger sent as something that is no positive number
 * would leave a dial without a scale (every needle at the end, labels "NaN"); the built-in maximum stands in.
 */
export function scaleMaximum(ranges: Partial<GaugeData>, field: GaugeRangeField): number {
  const max = Number(ranges[field]);
  return Number.isFinite(max) && max > 0 ? max : GAUGE_DEFAULTS[field];
}

export function gaugeSpec(choice: unknown, ranges: Partial<GaugeData>): GaugeSpec | null {
  if (choice === "standpipe_pressure") return STANDPIPE;
  const found = GAUGE_CHOICES.find((c) => c.key === choice);
  if (!found) return null;
  return {
    field: found.field,
    titleKey: found.titleKey,
    unit: found.unit,
    max: scaleMaximum(ranges, found.maxField),
  };
}

/** The nine graduation labels 0, M/8 … M in shortest decimal form (150 → 0, 18.75, 37.5 … 150). */
export function scaleLabels(max: number): string[] {
  return Array.from({ length: 9 }, (_, n) => String((n * max) / 8));
}

/** Where the needle points, as a share of the sweep: value / max to two decimals, held between 0 and 1. */
export function needleFraction(value: unknown, max: number): number {
  const v =
    typeof value === "number"
      ? value
      : typeof value === "string" && value.trim() !== ""
        ? Number(value)
        : NaN;
  if (!Number.isFinite(v) || !(max > 0)) return 0;
  const f = Math.round((v / max) * 100) / 100;
  return Math.min(1, Math.max(0, f));
}

/** The dial's value text: the received value as it came; a dash when the record has none. */
export function gaugeValueText(value: unknown): string {
  return value === undefined || value === null || value === "" ? "—" : String(value);
}

// The sweep: 270° clockwise from the lower left (135°, clockwise from the positive x axis).
export const SWEEP_START_DEG = 135;
export const SWEEP_DEG = 270;

export function needleAngle(fraction: number): number {
  return SWEEP_START_DEG + SWEEP_DEG * fraction;
}
