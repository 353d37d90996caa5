// The dashboard's live header and status: pure rules and tables, no state. The store and the
// bus wiring are in liveStatusStore.ts, the components in header/.
import { roundTwoDecimals } from "../charts/units";

export { roundTwoDecimals };

/** The absent-reading marker of the well record. */
export const NULL_VALUE = -999.25;

/** A record value as a number: numbers as they are, numeric text converted; anything else is not a number. */
export function toNumber(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "string" && value.trim() !== "") return Number(value);
  return Number.NaN;
}

/** A header depth: rounded to two decimals; not-a-number when the record's value is none. */
export function headerDepth(value: unknown): number {
  return roundTwoDecimals(toNumber(value));
}

/** The true vertical depth box: as the other depths, but 0 when not a number. */
export function verticalDepth(value: unknown): number {
  const depth = headerDepth(value);
  return Number.isNaN(depth) ? 0 : depth;
}

/**
 * One decimal, as the gas readouts round (round1): -999.25 stays; otherwise half up after adding the machine
 * epsilon; not-a-number becomes 0, an infinite value stays infinite.
 */
export function roundOneDecimal(value: unknown): number {
  const n = toNumber(value);
  if (n === NULL_VALUE) return NULL_VALUE;
  if (Number.isNaN(n)) return 0;
  if (!Number.isFinite(n)) return n;
  return Math.round((n + Number.EPSILON) * 10) / 10;
}

/** The total gas box's text: one decimal, the absent-reading marker -999.25 unrounded. */
export function formatTotalGas(value: unknown): string {
  const rounded = roundOneDecimal(value);
  if (rounded === NULL_VALUE) return "-999.25";
  return Number.isFinite(rounded) ? rounded.toFixed(1) : String(rounded);
}

export const TOTAL_GAS_CHOICES = [
  { value: "total_gas_sensor_1", text: "Total Gas Sensor 1" },
  { value: "total_gas_sensor_2", text: "Total Gas Sensor 2" },
] as const;

/** The unit text of total gas by the chart configuration's `total_gas_unit`. */
export function totalGasUnitText(totalGasUnit: unknown): string {
  switch (totalGasUnit) {
    case "units":
      return " units";
    case "percentage":
      return " %";
    case "ppm":
      return " ppm";
    default:
      return "";
  }
}

export const RIG_ACTIVITY_NAMES: readonly string[] = [
  "Undefined",
  "Rig Up and Tear Down",
  "Drilling",
  "Connection (Drilling)",
  "Reaming",
  "Hole Opening",
  "Coring",
  "Condition and/or Circulate Mud",
  "Tripping In",
  "Tripping Out",
  "Lubricate Rig",
  "Rig Repair",
  "Cut/Slip Drill Line",
  "Deviation Survey",
  "Wireline Logs",
  "Run Casing",
  "Cementing",
  "Plug Back",
  "Squeeze Cementing",
  "Wait On Cement",
  "Drill Cement and/or Float Equipment",
  "Nipple Up / Nipple Down BOP Stack",
  "Test BOP",
  "Drill Stem Test",
  "Fishing",
  "Directional Work",
  "Well Control",
  "Stuck Pipe",
  "Wait On Weather",
  "Subsea",
  "Flow Check",
  "Pressure Integrity Test",
  "Lost Circulation",
  "Short Trip In",
  "Short Trip Out",
];

/** The rig activity name of a `rig_activity` code (parsed as an integer); "" outside 0 to 34 or not a number. */
export function rigActivityName(code: unknown): string {
  if (code === null || code === undefined || typeof code === "boolean") return "";
  const index = Number.parseInt(String(code), 10);
  return Number.isInteger(index) && index >= 0 && index < RIG_ACTIVITY_NAMES.length
    ? RIG_ACTIVITY_NAMES[index]
    : "";
}

export interface DrillingIndicators {
  onBottom: boolean;
  rotating: boolean;
  sliding: boolean;
  circulating: boolean;
}

/** Bit on bottom: `measured_depth` equals `bit_depth` as numbers. */
export function isOnBottom(record: Record<string, unknown>): boolean {
  return toNumber(record.measured_depth) === toNumber(record.bit_depth);
}

/** Rotation, sliding and circulation (computed before the bit-on-bottom state). */
export function motionIndicators(record: Record<string, unknown>): Omit<DrillingIndicators, "onBottom"> {
  const torque = toNumber(record.top_drive_torque);
  return {
    rotating: torque > 0 || toNumber(record.rotary_rpm) > 0,
    sliding: torque <= 0 && toNumber(record.weight_on_bit) > 0,
    circulating: toNumber(record.flow_in_annulus) > 0 || toNumber(record.flow_in_riser) > 0,
  };
}

export function drillingIndicators(record: Record<string, unknown>): DrillingIndicators {
  return { onBottom: isOnBottom(record), ...motionIndicators(record) };
}

export type IndicatorName = keyof DrillingIndicators;

/** Box texts and titles of the four indicators, on and off, in bottom-bar order. */
export const INDICATOR_TEXTS: ReadonlyArray<{
  name: IndicatorName;
  readout: string;
  on: { text: string; title: string };
  off: { text: string; title: string };
}> = [
  {
    name: "onBottom",
    readout: "on_bottom",
    on: { text: "On Bottom", title: "Drill Bit is On-Bottom" },
    off: { text: "Off Bottom", title: "Drill Bit is Off-Bottom" },
  },
  {
    name: "rotating",
    readout: "rotation",
    on: { text: "Rotate (ON)", title: "Drill Bit is rotating" },
    off: { text: "Rotate (OFF)", title: "Drill Bit is not rotating" },
  },
  {
    name: "sliding",
    readout: "sliding",
    on: { text: "Sliding (ON)", title: "Drillstring is sliding" },
    off: { text: "Sliding (OFF)", title: "Drillstring is not sliding" },
  },
  {
    name: "circulating",
    readout: "circulation",
    on: { text: "Circulate (ON)", title: "Mud is circulating" },
    off: { text: "Circulate (OFF)", title: "Mud is not circulating" },
  },
];

/** The gauge's percentage before the first record. */
export const BLOCK_GAUGE_START_PERCENTAGE = 65;
/** `block_position_max_cal` when nothing else is known. */
export const BLOCK_HEIGHT_DEFAULT = 120;

/** floor(position / height × 100); above 100 when the block is above the calibration height. */
export function blockPositionPercentage(position: number, height: number): number {
  return Math.floor((position / height) * 100);
}

/**
 * The gauge's new state for a record's `block_position`, or null when it does not parse as a number (the gauge
 * then keeps its last state). A calibration height that gives no finite percentage keeps the last percentage.
 */
export function blockGaugeUpdate(
  blockPosition: unknown,
  height: unknown,
): { thumb: number; percentage: number | null } | null {
  const position = toNumber(blockPosition);
  if (!Number.isFinite(position)) return null;
  const percentage = blockPositionPercentage(position, toNumber(height));
  return { thumb: Math.trunc(position), percentage: Number.isFinite(percentage) ? percentage : null };
}

/** The gauge's drawn fill: the percentage held to 0 .. 100 (above the calibration height the block is at the top). */
export function gaugeFill(percentage: number): number {
  return Math.min(100, Math.max(0, percentage));
}

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const WEEK = 7 * DAY;
const MONTH = 30 * DAY;
const YEAR = 365 * DAY;

/** Elapsed time in words: count, blank, unit (plural unless 1), blank, "ago" ("5 seconds ago", "1 minute ago"). */
export function elapsedWords(elapsedMs: number): string {
  const seconds = Math.round(Math.abs(elapsedMs) / SECOND);
  const ms = seconds * SECOND;
  let count: number;
  let unit: string;
  if (ms < MINUTE) [count, unit] = [seconds, "second"];
  else if (ms < HOUR) [count, unit] = [Math.round(ms / MINUTE), "minute"];
  else if (ms < DAY) [count, unit] = [Math.round(ms / HOUR), "hour"];
  else if (ms < WEEK) [count, unit] = [Math.round(ms / DAY), "day"];
  else if (ms < MONTH) [count, unit] = [Math.round(ms / WEEK), "week"];
  else if (ms < YEAR) [count, unit] = [Math.round(ms / MONTH), "month"];
  else [count, unit] = [Math.round(ms / YEAR), "year"];
  return `${count} ${unit}${count === 1 ? "" : "s"} ago`;
}

/** How soon the words are redrawn: every second below a minute, minute below an hour, hour below a day, else weekly. */
export function elapsedRefreshInterval(elapsedMs: number): number {
  const ms = Math.abs(elapsedMs);
  if (ms < MINUTE) return SECOND;
  if (ms < HOUR) return MINUTE;
  if (ms < DAY) return HOUR;
  return WEEK;
}

/** The "Updated:" text after the label: "N/A" before the first record. */
export function updatedText(lastUpdate: number | null, now: number): string {
  return lastUpdate === null ? "N/A" : elapsedWords(now - lastUpdate);
}

/** The colour picker's 36 swatches, in order. */
export const COLOR_SWATCHES: readonly string[] = [
  "#4D4D4D",
  "#999999",
  "#FFFFFF",
  "#F44E3B",
  "#FE9200",
  "#FCDC00",
  "#DBDF00",
  "#A4DD00",
  "#68CCCA",
  "#73D8FF",
  "#AEA1FF",
  "#FDA1FF",
  "#333333",
  "#808080",
  "#cccccc",
  "#D33115",
  "#E27300",
  "#FCC400",
  "#B0BC00",
  "#68BC00",
  "#16A5A5",
  "#009CE0",
  "#7B64FF",
  "#FA28FF",
  "#000000",
  "#666666",
  "#B3B3B3",
  "#9F0500",
  "#C45100",
  "#FB9E00",
  "#808900",
  "#194D33",
  "#0C797D",
  "#0062B1",
  "#653294",
  "#AB149E",
];

/** Connection notice. */
export const NOTICE_GATE_MS = 10_000;
export const DISCONNECTED_LOG = "Disconnected from Logger...";
export const CONNECTED_LOG = "Connected to WITS0 Server.";
export const DISCONNECTED_NOTICE =
  "Oops! It seems you're no longer connected to the Korvane Logger! Please contact the mudlogging team.";

/** Lets a disconnect notice through unless one was let through in the last 10,000 ms; `clear` ends the wait. */
export class NoticeGate {
  private last: number | null = null;

  constructor(private readonly windowMs = NOTICE_GATE_MS) {}

  pass(now: number): boolean {
    if (this.last !== null && now - this.last < this.windowMs) return false;
    this.last = now;
    return true;
  }

  clear(): void {
    this.last = null;
  }
}

/** The sample depth follow-up: the next sample is 40 depth units below the last. */
export const SAMPLE_INTERVAL = 40;

// ---- The readout strip ----

export interface StripChoice {
  value: string;
  text: string;
}

export interface StripBox {
  /** the data-readout name: the shown field, or the choice field for boxes with a menu */
  name: string;
  /** fixed live-values field, for boxes without a choice */
  field?: string;
  /** live-values store field holding the choice, and its setter */
  choiceField?: string;
  choiceSetter?: string;
  choices?: readonly StripChoice[];
  /** the pit boxes mark active pits with ◉ */
  pit?: boolean;
  /** the trip tank menus list trip tank 2 only while it is marked active */
  tripTank?: boolean;
}

const numbered = (count: number, make: (n: number) => StripChoice) =>
  Array.from({ length: count }, (_, i) => make(i + 1));

const PUMP_RATE_CHOICES: readonly StripChoice[] = [
  ...numbered(4, (n) => ({ value: `pump_${n}_rate`, text: `Pump ${n} Rate` })),
  { value: "total_spm_annulus", text: "Total SPM Annulus" },
];
const PUMP_STROKES_CHOICES = numbered(4, (n) => ({ value: `pump_${n}_strokes`, text: `Pump ${n} Strokes` }));
export const TRIP_TANK_CHOICES: readonly StripChoice[] = [
  { value: "trip_tank_1_volume", text: "Trip Tank 1" },
  { value: "trip_tank_2_volume", text: "Trip Tank 2" },
  { value: "trip_tank_deviation", text: "Trip Tank Deviation" },
];
/** Pit choices: the menu text is the pit's alias, read when the menu is drawn. */
export const PIT_CHOICES = numbered(20, (n) => ({ value: `pit_${n}_volume`, text: `Pit ${n}` }));

const selectorBoxes = (
  stem: string,
  setterStem: string,
  choices: readonly StripChoice[],
  extra: Partial<StripBox> = {},
) =>
  [1, 2, 3].map((n): StripBox => ({
    name: `${stem}_${n}`,
    choiceField: `${stem}_${n}`,
    choiceSetter: `${setterStem}${n}`,
    choices,
    ...extra,
  }));

/** The boxes of the readout strip after the rig activity box, in order. */
export const STRIP_BOXES: readonly StripBox[] = [
  { name: "hook_load", field: "hook_load" },
  { name: "total_pit_volume", field: "total_pit_volume" },
  {
    name: "active_rop_selector",
    choiceField: "active_rop_selector",
    choiceSetter: "setActiveROP",
    choices: [
      { value: "instant_rop", text: "Instant ROP" },
      { value: "average_rop", text: "Average ROP" },
    ],
  },
  {
    name: "active_flow_selector",
    choiceField: "active_flow_selector",
    choiceSetter: "setActiveFlowSelector",
    choices: [
      { value: "return_flow", text: "Return Flow" },
      { value: "flow_in_annulus", text: "Flow In Annulus" },
      { value: "flow_in_riser", text: "Flow In Riser" },
    ],
  },
  { name: "surface_to_bit_strokes", field: "surface_to_bit_strokes" },
  { name: "weight_on_bit", field: "weight_on_bit" },
  { name: "rotary_rpm", field: "rotary_rpm" },
  ...selectorBoxes("active_pump_rate_selector", "setActivePumpRateSelector", PUMP_RATE_CHOICES),
  { name: "active_pit_volume", field: "active_pit_volume" },
  { name: "active_pit_deviation", field: "active_pit_deviation" },
  {
    name: "activeTripTank1",
    choiceField: "activeTripTank1",
    choiceSetter: "setActivetripTank1",
    choices: TRIP_TANK_CHOICES,
    tripTank: true,
  },
  {
    name: "activeTripTank2",
    choiceField: "activeTripTank2",
    choiceSetter: "setActivetripTank2",
    choices: TRIP_TANK_CHOICES,
    tripTank: true,
  },
  ...selectorBoxes("active_pit_volume_selector", "setActivePitVolumeSelector", PIT_CHOICES, { pit: true }),
  {
    name: "active_mud_density_selector",
    choiceField: "active_mud_density_selector",
    choiceSetter: "setActiveMudDensity",
    choices: [
      { value: "mud_density_in", text: "Mud Density In" },
      { value: "mud_density_out", text: "Mud Density Out" },
    ],
  },
  {
    name: "active_mud_temperature_selector",
    choiceField: "active_mud_temperature_selector",
    choiceSetter: "setActiveMudTemperature",
    choices: [
      { value: "mud_temperature_in", text: "Mud Temperature In" },
      { value: "mud_temperature_out_sensor_1", text: "Mud Temperature Out Sensor 1" },
      { value: "mud_temperature_out_sensor_2", text: "Mud Temperature Out Sensor 2" },
    ],
  },
  ...selectorBoxes("active_pump_strokes_selector", "setActivePumpStrokesSelector", PUMP_STROKES_CHOICES),
];

/** The trip tank menu: trip tank 2 is listed only while it is marked active. */
export function tripTankChoices(tripTank2Active: boolean): readonly StripChoice[] {
  return tripTank2Active
    ? TRIP_TANK_CHOICES
    : TRIP_TANK_CHOICES.filter((c) => c.value !== "trip_tank_2_volume");
}

/** The unit entry of a strip field: both mud temperature out sensors share one. */
export function stripUnitEntry(field: string): string {
  return field.startsWith("mud_temperature_out") ? "mud_temperature_out" : field;
}

/** Whether `active_pit_array` holds the pit of a field such as "pit_7_volume" (elements as "pit_7_volume", "pit_7" or 7). */
export function isActivePit(activePits: unknown, field: string): boolean {
  const match = /^pit_(\d+)_volume$/.exec(field);
  if (!match || !Array.isArray(activePits)) return false;
  const n = match[1];
  return activePits.some((pit) => {
    const text = String(pit);
    return text === field || text === `pit_${n}` || text === n;
  });
}
