// Built-in units of the parameter definition table: English label, Metric label and the conversion from the
// received (English) value to the Metric one. Entries are named as the record and the cards name them, which is not
// always a chart key's underscore form (see `unitEntryOf`).

export interface UnitEntry {
  english_unit: string;
  metric_unit: string;
  /** null when a units update left it empty */
  conversion_factor: number | null;
  /**
   * Added to the received value before the factor: Metric = (value + offset) × factor. Only scales with a
   * different zero (°F → °C) have one; absent means 0.
   */
  conversion_offset?: number;
}

/** A conversion from an English label to a Metric one. */
interface Conversion {
  factor: number;
  offset?: number;
}

// Exact definitions, so every factor below is derived rather than typed in.
const FOOT_M = 0.3048;
const INCH_M = 0.0254;
const POUND_KG = 0.45359237;
const GRAVITY = 9.80665;
const GALLON_L = 3.785411784;
const POUND_FORCE_N = POUND_KG * GRAVITY;
const PSI_PA = POUND_FORCE_N / (INCH_M * INCH_M);
const HORSEPOWER_W = 550 * FOOT_M * POUND_FORCE_N;
const FAHRENHEIT_DEGREE_C = 5 / 9;

const SAME: Conversion = { factor: 1 };
const conversions = {
  length: { factor: FOOT_M }, // ft → m, ft/min → m/min, ft/hr → m/hr, ft/s → m/s
  density: { factor: POUND_KG / GALLON_L }, // ppg → g/cc (kg/L)
  barrel: { factor: 42 * GALLON_L * 1e-3 }, // bbl → m³
  flowRate: { factor: GALLON_L }, // gpm → L/min
  pressure: { factor: PSI_PA * 1e-3 }, // psi → kPa, kpsi → MPa
  // Hook load and weight on bit: kdn is the rig floor's kilodecanewton (kdaN, 10⁴ N), so 1 klb = 0.4448 kdn.
  kiloPound: { factor: (1000 * POUND_FORCE_N) / 1e4 },
  poundForce: { factor: POUND_FORCE_N }, // lb → N
  temperature: { factor: FAHRENHEIT_DEGREE_C, offset: -32 }, // °F → °C
  temperatureDifference: { factor: FAHRENHEIT_DEGREE_C }, // F° → C°
  temperatureGradient: { factor: FAHRENHEIT_DEGREE_C / FOOT_M }, // F°/ft → C°/m
  power: { factor: HORSEPOWER_W * 1e-3 }, // hp → kW
  powerPerArea: { factor: (HORSEPOWER_W * 1e-3) / (INCH_M * INCH_M) }, // hp/in² → kW/m²
  yieldPoint: { factor: POUND_FORCE_N / (100 * FOOT_M * FOOT_M) }, // lbf/100 ft² → Pa
  inch: { factor: INCH_M * 100 }, // in → cm
} satisfies Record<string, Conversion>;

const range = (stem: (n: number) => string, from: number, to: number) =>
  Array.from({ length: to - from + 1 }, (_, i) => stem(from + i));

// [English, Metric, conversion, entries]. Where both labels are the same there is nothing to convert.
const GROUPS: ReadonlyArray<readonly [string, string, Conversion, readonly string[]]> = [
  [
    "ft",
    "m",
    conversions.length,
    [
      "measured_depth",
      "vertical_depth",
      "block_position",
      "bit_depth",
      "casing_shoe_depth",
      "string_length",
      "sample_depth",
      "vertical_sample_depth",
      "sample_annulus",
      "bit_run_distance",
      "delta_lag",
    ],
  ],
  // An angle, the same in both systems (a length label here would convert degrees as feet).
  ["°", "°", SAME, ["angle_of_deviation"]],
  ["ft/min", "m/min", conversions.length, ["block_velocity"]],
  ["ft/min", "ft/min", SAME, ["run_speed", "average_run_speed", "maximum_run_speed"]],
  ["ft/hr", "m/hr", conversions.length, ["instant_rop", "average_rop"]],
  ["t/f", "t/f", SAME, ["off_bottom", "in_slips"]],
  [
    "hrs",
    "hrs",
    SAME,
    ["on_bottom_time", "off_bottom_time", "in_slips_time", "trip_remain_time", "lag_time"],
  ],
  ["min", "min", SAME, ["bottoms_up_time", "riser_minutes", "surface_to_bit_time"]],
  ["sec", "sec", SAME, ["connection_time", "average_connection_time", "maximum_connection_time"]],
  ["units", "units", SAME, ["total_gas"]],
  [
    "ppg",
    "g/cc",
    conversions.density,
    [
      "pore_pressure",
      "mud_density_in",
      "mud_density_out",
      "ecd_at_bit",
      "ecd_at_casing_shoe",
      "swab_surge_at_bit",
      "maximum_swab_surge_at_bit",
      "swab_surge_at_casing",
      "maximum_swab_surge_at_casing",
      ...range((n) => `pit_${n}_density`, 1, 20),
    ],
  ],
  ["rpm", "rpm", SAME, ["rotary_rpm", "rpm_rotary_table", "rpm_top_drive", "bit_rpm"]],
  [
    "amp",
    "amp",
    SAME,
    [
      "top_drive_torque",
      "rotary_torque",
      "rotary_torque_force",
      "torque_force_rotary_table",
      "torque_force_top_drive",
    ],
  ],
  [
    "bbls",
    "m³",
    conversions.barrel,
    [
      "active_pit_volume",
      "active_pit_deviation",
      "total_pit_volume",
      "total_pit_deviation",
      "bottoms_up_volume",
      "riser_volume",
      "surface_to_bit_volume",
      ...range((n) => `pit_${n}_volume`, 1, 20),
      "pipe_volume",
      "pipe_displacement",
      "washout",
      "calculated_displacement",
      "measured_displacement",
      "gain_loss",
      "total_calculated_displacement",
      "total_measured_displacement",
      "total_gain_loss",
      "trip_tank_1_volume",
      "trip_tank_2_volume",
      "trip_tank_deviation",
      ...range((n) => `trip_pump_${n}_volume`, 1, 4),
    ],
  ],
  ["bbls", "bbls", SAME, ["volume_pumped", "annular_volume", "string_volume"]],
  [
    "%",
    "%",
    SAME,
    [
      "return_flow",
      "return_flow_sensor_2",
      "shale",
      "sand",
      "limestone",
      "clay",
      "marl",
      "silt",
      "limonite",
      "bentonite",
      "dolomite",
      "anhydrite",
      "chert",
      "salt",
      "coal",
      "sandstone",
      ...range((n) => `hydrogen_sulfide_in_air_${n}`, 1, 5),
      ...range((n) => `ambient_gas_in_air_${n}`, 1, 5),
    ],
  ],
  ["klb", "kdn", conversions.kiloPound, ["hook_load", "weight_on_bit"]],
  ["°F", "°C", conversions.temperature, ["mud_temperature_in", "mud_temperature_out"]],
  [
    "F°",
    "C°",
    conversions.temperatureDifference,
    [...range((n) => `pit_${n}_temperature`, 1, 20), "delta_temperature_1", "delta_temperature_2"],
  ],
  ["F°/ft", "C°/m", conversions.temperatureGradient, ["temperature_gradient_1", "temperature_gradient_2"]],
  ["ions", "ions", SAME, ["mud_chlorides_in", "mud_chlorides_out"]],
  [
    "spm",
    "spm",
    SAME,
    [
      ...range((n) => `pump_${n}_rate`, 1, 4),
      "total_spm_annulus",
      "total_spm_riser",
      "cement_pump_1_spm",
      "cement_pump_2_spm",
      "cement_pump_1_strokes",
      "cement_pump_2_strokes",
      "cement_total_spm",
      "cement_total_strokes",
    ],
  ],
  [
    "stks",
    "stks",
    SAME,
    [
      ...range((n) => `pump_${n}_strokes`, 1, 4),
      "total_strokes_annulus",
      "total_strokes_riser",
      "bottoms_up_strokes",
      "riser_strokes",
      "surface_to_bit_strokes",
      ...range((n) => `trip_pump_${n}_strokes`, 1, 4),
      "down_strokes",
      "stroke_sum",
      "lag_strokes",
    ],
  ],
  [
    "psi",
    "kpa",
    conversions.pressure,
    [
      "pump_pressure",
      "standpipe_pressure",
      "casing_pressure",
      "hydrostatic_pressure",
      "bit_circulating_pressure",
      "casing_circulating_pressure",
      "pressure_loss_surface",
      "pressure_loss_pipe",
      "pressure_loss_casing",
      "pressure_loss_open_hole",
      "pressure_loss_total",
      "cement_line_pressure",
      "kill_line_pressure",
      "choke_line_pressure",
      "critical_velocity",
    ],
  ],
  ["gpm", "lpm", conversions.flowRate, ["flow_in_annulus", "flow_in_riser"]],
  ["hp", "kW", conversions.power, ["bit_hydraulic_horsepower", "pump_hydraulic_horsepower"]],
  ["hp/in²", "kW/m²", conversions.powerPerArea, ["bit_hydraulic_hp_per_square_inch"]],
  ["lb", "N", conversions.poundForce, ["bit_impact_force"]],
  ["cp", "cp", SAME, ["plastic_viscosity"]],
  ["phsf", "pa", conversions.yieldPoint, ["yield_point"]],
  ["fps", "mps", conversions.length, ["velocity_at_collars"]],
  ["Revs", "Revs", SAME, ["total_bit_revolutions"]],
  ["in", "cm", conversions.inch, ["bit_diameter"]],
  [
    "ppm",
    "ppm",
    SAME,
    [
      "carbon_dioxide",
      "hydrogen_sulfide",
      "methane",
      "ethane",
      "propane",
      "iso_butane",
      "normal_butane",
      "iso_pentane",
      "normal_pentane",
      "neo_pentane",
      "c1_to_c2_1",
      "c1_to_c3_1",
      "c1_to_c4_1",
      "c1_to_c5_1",
      "reference_gas_injected",
      "reference_gas_reported",
    ],
  ],
  ["kpsi", "Mpa", conversions.pressure, ["mechanical_specific_energy"]],
  ["API", "API", SAME, ["gamma_ray_mwd"]],
  ["OHM", "OHM", SAME, ["resistivity_mwd"]],
  ["DEC", "DEC", SAME, ["pdc_bit"]],
  ["YYMMDD", "YYMMDD", SAME, ["cycle_date"]],
  ["HHMMSS", "HHMMSS", SAME, ["cycle_time"]],
  [
    "",
    "",
    SAME,
    [
      "d_exponent",
      "formation_porosity",
      "gas_attenuation",
      "rig_activity",
      "stands_pulled",
      "stands_remaining",
      "singles_pulled",
      "singles_remaining",
      "trip_direction",
      "trip_subject",
      "trip_fill_method",
      "returns_destination",
      "wetness_wh",
      "balance_bh",
      "character_ch",
      "fid_hot_wire",
      "interpretive_lithology",
    ],
  ],
];

/** The built-in entries, in table order; each call gives fresh entry objects. */
export function builtInUnitEntries(): Array<[name: string, entry: UnitEntry]> {
  return GROUPS.flatMap(([english_unit, metric_unit, { factor, offset }, names]) =>
    names.map((name): [string, UnitEntry] => [
      name,
      offset === undefined
        ? { english_unit, metric_unit, conversion_factor: factor }
        : { english_unit, metric_unit, conversion_factor: factor, conversion_offset: offset },
    ]),
  );
}
