// What a live value card shows for its parameter key: the card menus (plain data), the record field, the
// reading with its fallbacks, gas units, the unit entry and the label. No window and no store here, so every
// rule runs in tests; the catalogue's `readout` does the unit conversion.
import { readout, type UnitTable, type UnitSystem } from "../charts/units";
import { COMPONENTS } from "./gasAnalysis";

export interface MenuChoice {
  key: string;
  caption: string;
}

export interface MenuGroup {
  /** the submenu title; null for entries that stand in the list itself */
  title: string | null;
  entries: MenuChoice[];
  /** a divider follows the group */
  dividerAfter?: boolean;
}

// A menu entry: its key alone where the caption is the key's words capitalised ("pit_3_volume" → "Pit 3
// Volume"), else [key, caption].
type Entry = string | readonly [key: string, caption: string];

const words = (key: string) =>
  key
    .split("_")
    .map((word) => word[0].toUpperCase() + word.slice(1))
    .join(" ");

const choices = (entries: readonly Entry[]): MenuChoice[] =>
  entries.map((e) => (typeof e === "string" ? { key: e, caption: words(e) } : { key: e[0], caption: e[1] }));

const group = (title: string | null, entries: readonly Entry[]): MenuGroup => ({
  title,
  entries: choices(entries),
});

/** `key(1)` to `key(count)`. */
const series = (count: number, key: (n: number) => string) =>
  Array.from({ length: count }, (_, i) => key(i + 1));

const CONNECTION_TIMES: Entry[] = ["connection_time", "average_connection_time", "maximum_connection_time"];

const TORQUE: Entry[] = ["torque_force_rotary_table", "torque_force_top_drive"];

const DEPTH = group("Depth", [
  "hole_depth",
  "bit_depth",
  ["vertical_depth", "Vertical Depth (TVD)"],
  ["lag_depth", "Lag/Sample Depth"],
]);

const TIME = group("Time", [
  ["in_slips_time", "In-Slips Time"],
  "on_bottom_time",
  "drilled_time",
  "off_bottom_time",
  ["lag_time", "Lag/Sample Time"],
  ...CONNECTION_TIMES,
]);

// The groups after "Time", the same in both menus.
const COMMON_GROUPS: MenuGroup[] = [
  group("RPM", [
    ["bit_rpm", "Bit RPM"],
    ["rotary_rpm", "Rotary RPM (Rotary Speed)"],
    ["rpm_top_drive", "RPM Top Drive"],
  ]),
  group("Pit Volumes", [
    ["active_pit_volume", "Active Pit Volume."],
    ["total_pit_deviation", "Total Pit Dev."],
    ["total_pit_volume", "Total Pit Vol."],
    ...series(20, (n) => `pit_${n}_volume`),
    "trip_tank_1_volume",
    "trip_tank_2_volume",
  ]),
  group(
    "Pit Temperatures",
    series(20, (n) => `pit_${n}_temperature`),
  ),
  group(
    "Pit Densities",
    series(20, (n) => `pit_${n}_density`),
  ),
  group("Pump Rates", [...series(4, (n) => `pump_${n}_rate`), ["total_spm_annulus", "Total SPM Ann."]]),
  group("Pump Strokes", [
    ...series(4, (n) => `pump_${n}_strokes`),
    "total_strokes_annulus",
    "total_strokes_riser",
  ]),
  group("Temperature", [
    ["mud_temperature_out_sensor_1", "Mud Temperature Out (Sensor 1)"],
    ["mud_temperature_out_sensor_2", "Mud Temperature Out (Sensor 2)"],
    "mud_temperature_in",
  ]),
  group("Pressure", [
    "casing_pressure",
    "pump_pressure",
    "standpipe_pressure",
    "choke_line_pressure",
    "kill_line_pressure",
    "cement_line_pressure",
  ]),
  group("ROP", [
    ["average_rop", "Average ROP"],
    ["instant_rop", "Instant ROP"],
  ]),
  group("Mud Density", ["mud_density_in", "mud_density_out"]),
  group("Flow In", ["flow_in_annulus", "flow_in_riser"]),
  group("Bottoms Up", ["bottoms_up_volume", "bottoms_up_time", "bottoms_up_strokes"]),
  group("Riser", ["riser_volume", "riser_minutes", "riser_strokes"]),
  group("Surface To Bit", ["surface_to_bit_volume", "surface_to_bit_time", "surface_to_bit_strokes"]),
  group("Gases", [
    ["methane_1", "C1 - Methane"],
    ["ethane_1", "C2 - Ethane"],
    ["propane_1", "C3 - Propane"],
    ["iso_butane_1", "IC4 - IsoButane"],
    ["normal_butane_1", "NC4 - NormalButane"],
    ["iso_pentane_1", "IC5 - IsoPentane"],
    ["normal_pentane_1", "NC5 - NormalPentane"],
  ]),
  {
    ...group(null, [
      "hook_load",
      "block_position",
      "return_flow",
      ["d_exponent", "D-Exponent"],
      "weight_on_bit",
      ["gain_loss", "Mud Gain/Loss"],
      ["total_gain_loss", "Total Mud Gain/Loss"],
    ]),
    dividerAfter: true,
  },
];

const MORE_BEFORE_CONNECTIONS: Entry[] = [
  "plastic_viscosity",
  ["ecd_at_bit", "ECD @ Bit"],
  ["pdc_bit", "PDC Bit"],
  ["ecd_at_casing_shoe", "ECD @ Casing Shoe"],
  "bit_impact_force",
  ["velocity_at_collars", "Velocity @ Collars"],
  "critical_velocity",
  "yield_point",
  "gas_attenuation",
  "total_bit_revolutions",
  "bit_diameter",
  "formation_porosity",
  "bit_run_distance",
  "pipe_volume",
  "pipe_displacement",
  "washout",
  "casing_shoe_depth",
  "string_length",
];

const MORE_AFTER_CONNECTIONS: Entry[] = [
  "run_speed",
  "average_run_speed",
  "stands_pulled",
  "stands_remaining",
  "singles_pulled",
  "singles_remaining",
  "calculated_displacement",
  "total_calculated_displacement",
  "measured_displacement",
  ["total_measured_displacement", "Total Measurement Displacement"],
  "gain_loss",
  "total_gain_loss",
  ["swab_surge_at_bit", "Swab Surge at Bit"],
  ["maximum_swab_surge_at_bit", "Maximum Swab Surge at Bit"],
  ["swab_surge_at_casing", "Swab Surge at Casing"],
  ["maximum_swab_surge_at_casing", "Maximum Swab Surge at Casing"],
  "trip_direction",
  "trip_subject",
  "trip_fill_method",
  "returns_destination",
];

/** The menu of a grid card, in order. */
export const CARD_MENU: readonly MenuGroup[] = [
  group("Torque", TORQUE),
  DEPTH,
  TIME,
  ...COMMON_GROUPS,
  group("More...", [...MORE_BEFORE_CONNECTIONS, ...MORE_AFTER_CONNECTIONS]),
];

/** The menu of a card changer: no depths and times; two more torques; the connection times under "More...". */
export const CARD_CHANGER_MENU: readonly MenuGroup[] = [
  group("Torque", ["rotary_torque", "top_drive_torque", ...TORQUE]),
  ...COMMON_GROUPS,
  group("More...", [...MORE_BEFORE_CONNECTIONS, ...CONNECTION_TIMES, ...MORE_AFTER_CONNECTIONS]),
];

// Keys a card shows that its menu does not offer (defaults and restored screen configurations).
const UNLISTED_KEYS = [
  "total_spm_riser",
  "hydrostatic_pressure",
  "pressure_loss_surface",
  "pressure_loss_pipe",
  "pressure_loss_casing",
  "pressure_loss_open_hole",
  "pressure_loss_total",
];

const keysOf = (menu: readonly MenuGroup[]) => menu.flatMap((group) => group.entries.map((e) => e.key));

export type CardKind = "grid" | "changer";

const DISPLAYABLE: Record<CardKind, ReadonlySet<string>> = {
  grid: new Set([...keysOf(CARD_MENU), ...UNLISTED_KEYS]),
  changer: new Set([...keysOf(CARD_CHANGER_MENU), ...UNLISTED_KEYS]),
};

/** Whether a card of this kind draws a value for the key (otherwise only its menu marker). */
export function isDisplayable(kind: CardKind, key: string): boolean {
  return DISPLAYABLE[kind].has(key);
}

const RECORD_FIELDS: Record<string, string> = {
  hole_depth: "measured_depth",
  lag_depth: "sample_depth",
  torque_force_top_drive: "top_drive_torque_force",
  cement_line_pressure: "cement_pressure",
};

export function cardRecordField(key: string): string {
  return RECORD_FIELDS[key] ?? key;
}

export const TIME_KEYS: ReadonlySet<string> = new Set([
  "in_slips_time",
  "on_bottom_time",
  "off_bottom_time",
  "drilled_time",
  "lag_time",
]);

// Keys whose missing or unreadable value shows as "NaN" instead of 0: a driller must see that the sensor sent
// nothing rather than a plausible zero.
const NAN_KEYS: ReadonlySet<string> = new Set([
  "hole_depth",
  "vertical_depth",
  "lag_depth",
  "bit_depth",
  "active_pit_volume",
  "total_pit_volume",
  "total_pit_deviation",
  ...series(20, (n) => `pit_${n}_volume`),
  "trip_tank_1_volume",
  "trip_tank_2_volume",
  ...series(4, (n) => `pump_${n}_rate`),
  ...series(4, (n) => `pump_${n}_strokes`),
  "total_strokes_annulus",
  "total_strokes_riser",
  "return_flow",
  "hook_load",
  "bit_rpm",
  "rotary_rpm",
  "rpm_top_drive",
  "mud_temperature_in",
  "mud_temperature_out_sensor_1",
  "mud_temperature_out_sensor_2",
  "average_rop",
  "instant_rop",
  "d_exponent",
]);

// The gas analyser's components, read in the chosen gas unit.
export const GAS_KEYS: ReadonlySet<string> = new Set<string>(COMPONENTS);

/** The block position shown when the record has none (or 0): the usual height of the blocks at rest. */
export const BLOCK_POSITION_FALLBACK = 80;

/** A received value as a number: numbers as they are, numeric text parsed, anything else not-a-number. */
export function asNumber(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "string" && value.trim() !== "") return Number(value);
  return Number.NaN;
}

/**
 * The value a card holds for its key from a record: time texts as received, numbers with their fallbacks.
 * Before the first record (`record` null) numbers are 0 and times "0:00".
 */
export function cardValue(record: Readonly<Record<string, unknown>> | null, key: string): number | string {
  if (TIME_KEYS.has(key)) {
    if (record === null) return "0:00";
    const text = record[cardRecordField(key)];
    return text === undefined || text === null ? "" : String(text);
  }
  if (record === null) return 0;
  const n = asNumber(record[cardRecordField(key)]);
  if (key === "block_position") return Number.isNaN(n) || n === 0 ? BLOCK_POSITION_FALLBACK : n;
  if (NAN_KEYS.has(key)) return n;
  return Number.isNaN(n) ? 0 : n;
}

const UNIT_KEYS: Record<string, string> = {
  hole_depth: "measured_depth",
  lag_depth: "sample_depth",
  mud_temperature_out_sensor_1: "mud_temperature_out",
  mud_temperature_out_sensor_2: "mud_temperature_out",
  rpm_top_drive: "bit_rpm",
  choke_line_pressure: "pump_pressure",
  kill_line_pressure: "pump_pressure",
  cement_line_pressure: "pump_pressure",
  // The catalogue has no drilled-time entry; it is read in hours like the other times.
  drilled_time: "on_bottom_time",
  ...Object.fromEntries(series(9, (n) => `pit_${n + 11}_volume`).map((key) => [key, "pit_11_volume"])),
};

/** The catalogue entry a card takes its units from. */
export function cardUnitKey(key: string): string {
  return UNIT_KEYS[key] ?? key;
}

const LABEL_KEYS: Record<string, string> = { lag_depth: "sample_depth", lag_time: "sample_time" };

/** The parameter whose alias labels the card. */
export function cardLabelKey(key: string): string {
  return LABEL_KEYS[key] ?? key;
}

/** The gas display of a ppm reading in the chosen gas unit (no rounding). */
export function gasReadout(ppm: number, gasUnit: unknown): { value: number; unit: string } {
  if (gasUnit === "percentage") return { value: (ppm * 1) / 10_000, unit: "%" };
  if (gasUnit === "units") return { value: (ppm * 50) / 10_000, unit: "units" };
  return { value: ppm, unit: "ppm" };
}

export interface CardDisplay {
  /** the value line */
  text: string;
  unit: string;
  /** the value as read, before conversion (alarm limits compare against it) */
  raw: number | string;
}

/** What a card with key `key` shows from a record, in the unit system and gas unit given. */
export function cardDisplay(
  record: Readonly<Record<string, unknown>> | null,
  key: string,
  unitSystem: UnitSystem,
  gasUnit: unknown,
  table?: UnitTable,
): CardDisplay {
  const raw = cardValue(record, key);
  if (GAS_KEYS.has(key)) {
    const gas = gasReadout(raw as number, gasUnit);
    return { text: String(gas.value), unit: gas.unit, raw };
  }
  const shown = readout(raw, cardUnitKey(key), unitSystem, table);
  const text = String(shown.value);
  // The bottoms-up strokes are read at a glance during circulation: the unit sits beside the number.
  return { text: key === "bottoms_up_strokes" ? `${text} ${shown.unit}` : text, unit: shown.unit, raw };
}

/** The name an "alias_change" message uses for a label, where it differs from the alias store's. */
export const ALIAS_CHANGE_NAMES: Readonly<Record<string, string>> = {
  max_swab_surge_at_bit: "maximum_swab_surge_at_bit",
  max_swab_surge_at_casing: "maximum_swab_surge_at_casing",
  total_measurement_displacement: "total_measured_displacement",
};
