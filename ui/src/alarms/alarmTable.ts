// Parameters that carry alarm limits in the alarm settings store.

const numbered = (pattern: string, from: number, to: number) =>
  Array.from({ length: to - from + 1 }, (_, i) => pattern.replace("#", String(from + i)));

// prettier-ignore
export const ALARM_PARAMETERS: readonly string[] = [
  "hole_depth", "vertical_depth", "block_position", "bit_depth", "bit_circulating_pressure", "bit_hydraulic_horsepower",
  "bit_impact_force", "angle_of_deviation", "instant_rop", "average_rop", "sample_depth", "total_gas",
  "total_gas_sensor_2", "pore_pressure", "rotary_rpm", "bit_run_distance", "bit_rpm", "rotary_torque",
  "active_pit_volume", "active_pit_deviation", "total_pit_volume", "total_pit_deviation", "return_flow", "hook_load",
  "weight_on_bit", "mud_density_in", "mud_density_out", "mud_temperature_in", "mud_temperature_out",
  "mud_temperature_out_sensor_2", "pump_pressure", "flow_in_annulus", ...numbered("pit_#_volume", 1, 20),
  "trip_tank_1_volume", "trip_tank_2_volume", "rpm_top_drive", "top_drive_torque", "mud_chlorides_in",
  "mud_chlorides_out", ...numbered("pit_#_temperature", 1, 20), ...numbered("pit_#_density", 1, 20),
  "casing_circulating_pressure", "casing_pressure", "standpipe_pressure", "choke_line_pressure", "kill_line_pressure",
  "cement_line_pressure", "surface_to_bit_volume", "surface_to_bit_strokes", "flow_in_riser", "bottoms_up_volume",
  "bottoms_up_strokes", ...numbered("pump_#_rate", 1, 4), "total_spm_annulus", ...numbered("pump_#_strokes", 1, 4),
  "total_strokes_annulus", "total_strokes_riser", "methane_1", "ethane_1", "propane_1", "iso_butane_1",
  "normal_butane_1", "iso_pentane_1", "normal_pentane_1", "d_exponent",
];

export const ALARM_LIMIT_DEFAULTS = { enabled: true, min: -9_999_999, max: 9_999_999 };

// The record field a limit watches, where it is not the parameter's own name.
const RECORD_FIELD: Readonly<Record<string, string>> = {
  hole_depth: "measured_depth",
  total_gas: "total_gas_sensor_1",
  mud_temperature_out: "mud_temperature_out_sensor_1",
};

// The unit table entry of a parameter, where it is not the parameter's own name.
const UNIT_ENTRY: Readonly<Record<string, string>> = {
  hole_depth: "measured_depth",
  total_gas_sensor_2: "total_gas",
  mud_temperature_out_sensor_2: "mud_temperature_out",
  methane_1: "methane",
  ethane_1: "ethane",
  propane_1: "propane",
  iso_butane_1: "iso_butane",
  normal_butane_1: "normal_butane",
  iso_pentane_1: "iso_pentane",
  normal_pentane_1: "normal_pentane",
};

export function alarmRecordField(parameter: string): string {
  return RECORD_FIELD[parameter] ?? parameter;
}

export function alarmUnitEntry(parameter: string): string {
  return UNIT_ENTRY[parameter] ?? parameter;
}
