// The feed envelope and what the dispatcher derives from a well record: the gas subset for the chromatograph
// readouts and the team message.

export type Envelope = Record<string, unknown> & { action?: unknown; data?: unknown };
export type WellRecord = Record<string, unknown>;

const NULL_VALUE = -999.25;

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The envelope in a text from the feed worker, or null for text that is not a JSON object. */
export function parseEnvelope(text: string): Envelope | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  // Only an object is an envelope; a number or list would reach every reader as junk.
  return isPlainObject(parsed) ? parsed : null;
}

// Gas subset members, in order: [member, record field].
const GAS_SUBSET: ReadonlyArray<readonly [string, string]> = (
  [
    "timestamp",
    "last_run_time",
    "measured_depth",
    "vertical_depth",
    ["total_gas", "total_gas_sensor_1"],
    "total_gas_sensor_2",
    "bit_depth",
    "average_rop",
    "total_gas_cal",
    "block_position",
    "sample_depth",
    "mud_density_in",
    "mud_density_out",
    "total_pit_volume",
    "active_pit_volume",
    "methane_1",
    "ethane_1",
    "propane_1",
    "iso_butane_1",
    "normal_butane_1",
    "iso_pentane_1",
    "neo_pentane_1",
    "normal_pentane_1",
    "hexane_1",
    "heptane_1",
    "octane_1",
    "carbon_dioxide",
    "hydrogen_sulfide",
    "c1_to_c2_1",
    "c1_to_c3_1",
    "c1_to_c4_1",
    "c1_to_c5_1",
    "c1_to_ic4_1",
    "c1_to_nc4_1",
    "c2_to_total",
    "c3_to_total",
    "ic4_to_total",
    "wetness_wh",
    "balance_bh",
    "character_ch",
  ] as ReadonlyArray<string | readonly [string, string]>
).map((m) => (typeof m === "string" ? ([m, m] as const) : m));

const NO_ZERO_READING = new Set(["hexane_1", "heptane_1", "octane_1"]);

// Missing, empty, zero or false; numeric text counts as its number, so "0" is zero as 0 is.
function isNoReading(value: unknown): boolean {
  if (!value) return true;
  return typeof value === "string" && Number(value) === 0;
}

/** The members of a record that the chromatograph readouts read. */
export function gasSubset(record: WellRecord): Record<string, unknown> {
  const subset: Record<string, unknown> = {};
  for (const [member, field] of GAS_SUBSET) {
    const value = record[field];
    subset[member] = NO_ZERO_READING.has(member) && isNoReading(value) ? NULL_VALUE : value;
  }
  return subset;
}

export const TEAM_POSITIONS = ["ADT", "Logger", "Sample Catcher", "Software Engineer"] as const;

/** The `team_channel` message: the names on shift per position, in list order. */
export function teamMessage(record: WellRecord) {
  const team = Array.isArray(record.shift_team) ? record.shift_team : [];
  const namesOf = (position: string) =>
    team
      .filter((m): m is Record<string, unknown> => isPlainObject(m) && m.position === position)
      .map((m) => m.name);
  const [adt, logger, sampleCatcher, instrumentation] = TEAM_POSITIONS.map(namesOf);
  return {
    data: {
      unit_team_shift_period: record.current_shift,
      unit_current_adt: adt,
      unit_current_logger: logger,
      unit_current_sample_catcher: sampleCatcher,
      unit_current_instrumentation: instrumentation,
    },
  };
}
