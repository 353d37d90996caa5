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

const numbered = (count: number, key: (n: number) => string, caption: (n: number) => string) =>
  Array.from({ length: count }, (_, i) => ({ key: key(i + 1), caption: caption(i + 1) }));

const CONNECTION_TIMES: MenuChoice[] = [
  { key: "connection_time", caption: "Connection Time" },
  { key: "average_connection_time", caption: "Average Connection Time" },
  { key: "maximum_connection_time", caption: "Maximum Connection Time" },
];

const TORQUE: MenuChoice[] = [
  { key: "torque_force_rotary_table", caption: "Torque Force Rotary Table" },
  { key: "torque_force_top_drive", caption: "Torque Force Top Drive" },
];

const DEPTH: MenuGroup = {
  title: "Depth",
  entries: [
    { key: "hole_depth", caption: "Hole Depth" },
    { key: "bit_depth", caption: "Bit Depth" },
    { key: "vertical_depth", caption: "Vertical Depth (TVD)" },
    { key: "lag_depth", caption: "Lag/Sample Depth" },
  ],
};

const TIME: MenuGroup = {
  title: "Time",
  entries: [
    { key: "in_slips_time", caption: "In-Slips Time" },
    { key: "on_bottom_time", caption: "On Bottom Time" },
    { key: "drilled_time", caption: "Drilled Time" },
    { key: "off_bottom_time", caption: "Off Bottom Time" },
    { key: "lag_time", caption: "Lag/Sample Time" },
    ...CONNECTION_TIMES,
  ],
};

// The groups after "Time", the same in both menus.
const COMMON_GROUPS: MenuGroup[] = [
  {
    title: "RPM",
    entries: [
      { key: "bit_rpm", caption: "Bit RPM" },
      { key: "rotary_rpm", caption: "Rotary RPM (Rotary Speed)" },
      { key: "rpm_top_drive", caption: "RPM Top Drive" },
    ],
  },
  {
    title: "Pit Volumes",
    entries: [
      { key: "active_pit_volume", caption: "Active Pit Volume." },
      { key: "total_pit_deviation", caption: "Total Pit Dev." },
      { key: "total_pit_volume", caption: "Total Pit Vol." },
      ...numbered(
        20,
        (n) => `pit_${n}_volume`,
        (n) => `Pit ${n} Volume`,
      ),
      { key: "trip_tank_1_volume", caption: "Trip Tank 1 Volume" },
      { key: "trip_tank_2_volume", caption: "Trip Tank 2 Volume" },
    ],
  },
  {
    title: "Pit Temperatures",
    entries: numbered(
      20,
      (n) => `pit_${n}_temperature`,
      (n) => `Pit ${n} Temperature`,
    ),
  },
  {
    title: "Pit Densities",
    entries: numbered(
      20,
      (n) => `pit_${n}_density`,
      (n) => `Pit ${n} Density`,
    ),
  },
  {
    title: "Pump Rates",
    entries: [
      ...numbered(
        4,
        (n) => `pump_${n}_rate`,
        (n) => `Pump ${n} Rate`,
      ),
      { key: "total_spm_annulus", caption: "Total SPM Ann." },
    ],
  },
  {
    title: "Pump Strokes",
    entries: [
      ...numbered(
        4,
        (n) => `pump_${n}_strokes`,
        (n) => `Pump ${n} Strokes`,
      ),
      { key: "total_strokes_annulus", caption: "Total Strokes Annulus" },
      { key: "total_strokes_riser", caption: "Total Strokes Riser" },
    ],
  },
  {
    title: "Temperature",
    entries: [
      { key: "mud_temperature_out_sensor_1", caption: "Mud Temperature Out (Sensor 1)" },
      { key: "mud_temperature_out_sensor_2", caption: "Mud Temperature Out (Sensor 2)" },
      { key: "mud_temperature_in", caption: "Mud Temperature In" },
    ],
  },
  {
    title: "Pressure",
    entries: [
      { key: "casing_pressure", caption: "Casing Pressure" },
      { key: "pump_pressure", caption: "Pump Pressure" },
      { key: "standpipe_pressure", caption: "Standpipe Pressure" },
      { key: "choke_line_pressure", caption: "Choke Line Pressure" },
      { key: "kill_line_pressure", caption: "Kill Line Pressure" },
      { key: "cement_line_pressure", caption: "Cement Line Pressure" },
    ],
  },
  {
    title: "ROP",
    entries: [
      { key: "average_rop", caption: "Average ROP" },
      { key: "instant_rop", caption: "Instant ROP" },
    ],
  },
  {
    title: "Mud Density",
    entries: [
      { key: "mud_density_in", caption: "Mud Density In" },
      { key: "mud_density_out", caption: "Mud Density Out" },
    ],
  },
  {
    title: "Flow In",
    entries: [
      { key: "flow_in_annulus", caption: "Flow In Annulus" },
      { key: "flow_in_riser", caption: "Flow In Riser" },
    ],
  },
  {
    title: "Bottoms Up",
    entries: [
      { key: "bottoms_up_volume", caption: "Bottoms Up Volume" },
      { key: "bottoms_up_time", caption: "Bottoms Up Time" },
      { key: "bottoms_up_strokes", caption: "Bottoms Up Strokes" },
    ],
  },
  {
    title: "Riser",
    entries: [
      { key: "riser_volume", caption: "Riser Volume" },
      { key: "riser_minutes", caption: "Riser Minutes" },
      { key: "riser_strokes", caption: "Riser Strokes" },
    ],
  },
  {
    title: "Surface To Bit",
    entries: [
      { key: "surface_to_bit_volume", caption: "Surface To Bit Volume" },
      { key: "surface_to_bit_time", caption: "Surface To Bit Time" },
      { key: "surface_to_bit_strokes", caption: "Surface To Bit Strokes" },
    ],
  },
  {
    title: "Gases",
    entries: [
      { key: "methane_1", caption: "C1 - Methane" },
      { key: "ethane_1", caption: "C2 - Ethane" },
      { key: "propane_1", caption: "C3 - Propane" },
      { key: "iso_butane_1", caption: "IC4 - IsoButane" },
      { key: "normal_butane_1", caption: "NC4 - NormalButane" },
      { key: "iso_pentane_1", caption: "IC5 - IsoPentane" },
      { key: "normal_pentane_1", caption: "NC5 - NormalPentane" },
    ],
  },
  {
    title: null,
    dividerAfter: true,
    entries: [
      { key: "hook_load", caption: "Hook Load" },
      { key: "block_position", caption: "Block Position" },
      { key: "return_flow", caption: "Return Flow" },
      { key: "d_exponent", caption: "D-Exponent" },
      { key: "weight_on_bit", caption: "Weight On Bit" },
      { key: "gain_loss", caption: "Mud Gain/Loss" },
      { key: "total_gain_loss", caption: "Total Mud Gain/Loss" },
    ],
  },
];

const MORE_BEFORE_CONNECTIONS: MenuChoice[] = [
  { key: "plastic_viscosity", caption: "Plastic Viscosity" },
  { key: "ecd_at_bit", caption: "ECD @ Bit" },
  { key: "pdc_bit", caption: "PDC Bit" },
  { key: "ecd_at_casing_shoe", caption: "ECD @ Casing Shoe" },
  { key: "bit_impact_force", caption: "Bit Impact Force" },
  { key: "velocity_at_collars", caption: "Velocity @ Collars" },
  { key: "critical_velocity", caption: "Critical Velocity" },
  { key: "yield_point", caption: "Yield Point" },
  { key: "gas_attenuation", caption: "Gas Attenuation" },
  { key: "total_bit_revolutions", caption: "Total Bit Revolutions" },
  { key: "bit_diameter", caption: "Bit Diameter" },
  { key: "formation_porosity", caption: "Formation Porosity" },
  { key: "bit_run_distance", caption: "Bit Run Distance" },
  { key: "pipe_volume", caption: "Pipe Volume" },
  { key: "pipe_displacement", caption: "Pipe Displacement" },
  { key: "washout", caption: "Washout" },
  { key: "casing_shoe_depth", caption: "Casing Shoe Depth" },
  { key: "string_length", caption: "String Length" },
];

const MORE_AFTER_CONNECTIONS: MenuChoice[] = [
  { key: "run_speed", caption: "Run Speed" },
  { key: "average_run_speed", caption: "Average Run Speed" },
  { key: "stands_pulled", caption: "Stands Pulled" },
  { key: "stands_remaining", caption: "Stands Remaining" },
  { key: "singles_pulled", caption: "Singles Pulled" },
  { key: "singles_remaining", caption: "Singles Remaining" },
  { key: "calculated_displacement", caption: "Calculated Displacement" },
  { key: "total_calculated_displacement", caption: "Total Calculated Displacement" },
  { key: "measured_displacement", caption: "Measured Displacement" },
  { key: "total_measured_displacement", caption: "Total Measurement Displacement" },
  { key: "gain_loss", caption: "Gain Loss" },
  { key: "total_gain_loss", caption: "Total Gain Loss" },
  { key: "swab_surge_at_bit", caption: "Swab Surge at Bit" },
  { key: "maximum_swab_surge_at_bit", caption: "Maximum Swab Surge at Bit" },
  { key: "swab_surge_at_casing", caption: "Swab Surge at Casing" },
  { key: "maximum_swab_surge_at_casing", caption: "Maximum Swab Surge at Casing" },
  { key: "trip_direction", caption: "Trip Direction" },
  { key: "trip_subject", caption: "Trip Subject" },
  { key: "trip_fill_method", caption: "Trip Fill Method" },
  { key: "returns_destination", caption: "Returns Destination" },
];

/** The menu of a grid card, in order. */
export const CARD_MENU: readonly MenuGroup[] = [
  { title: "Torque", entries: TORQUE },
  DEPTH,
  TIME,
  ...COMMON_GROUPS,
  { title: "More...", entries: [...MORE_BEFORE_CONNECTIONS, ...MORE_AFTER_CONNECTIONS] },
];

/** The menu of a card changer: no depths and times; two more torques; the connection times under "More...". */
export const CARD_CHANGER_MENU: readonly MenuGroup[] = [
  {
    title: "Torque",
    entries: [
      { key: "rotary_torque", caption: "Rotary Torque" },
      { key: "top_drive_torque", caption: "Top Drive Torque" },
      ...TORQUE,
    ],
  },
  ...COMMON_GROUPS,
  { title: "More...", entries: [...MORE_BEFORE_CONNECTIONS, ...CONNECTION_TIMES, ...MORE_AFTER_CONNECTIONS] },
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
  ...Array.from({ length: 20 }, (_, i) => `pit_${i + 1}_volume`),
  "trip_tank_1_volume",
  "trip_tank_2_volume",
  ...Array.from({ length: 4 }, (_, i) => `pump_${i + 1}_rate`),
  ...Array.from({ length: 4 }, (_, i) => `pump_${i + 1}_strokes`),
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
  ...Object.fromEntries(Array.from({ length: 9 }, (_, i) => [`pit_${i + 12}_volume`, "pit_11_volume"])),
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
