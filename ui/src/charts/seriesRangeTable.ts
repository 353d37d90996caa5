import { CHART_PARAMETERS, rangeStemOf } from "./parameterTable";

// Built-in value-axis maxima by range stem; every built-in minimum is 0.

const pit = (...numbers: number[]) =>
  numbers.flatMap((n) => [`pit_${n}_volume`, `pit_${n}_temperature`, `pit_${n}_density`]);
const numbered = (pattern: string, from: number, to: number) =>
  Array.from({ length: to - from + 1 }, (_, i) => pattern.replace("#", String(from + i)));

// prettier-ignore
const MAXIMA: readonly (readonly [max: number, stems: readonly string[]])[] = [
  [1_000_000, ["methane_1", "ethane_1", "propane_1", "iso_butane_1", "normal_butane_1", "iso_pentane_1", "normal_pentane_1"]],
  [5000, ["mud_density_out", "standpipe_pressure"]],
  [2000, ["hole_depth", "vertical_depth", "vertical_sample_depth", "weight_on_bit", "kill_line_pressure", "cement_line_pressure"]],
  [1000, ["hook_load", "mud_temperature_in", "pump_pressure", "casing_pressure", "choke_line_pressure"]],
  [600, ["total_gas", "total_gas_sensor_2"]],
  [500, [
    "active_pit_deviation", "surface_to_bit_volume", "surface_to_bit_strokes", "flow_in_riser", "bottoms_up_volume",
    "bottoms_up_strokes", ...numbered("pump_#_rate", 1, 4), "total_spm_annulus", ...numbered("pump_#_strokes", 1, 4),
    "total_strokes_annulus", "total_strokes_riser", "d_exponent", "block_velocity",
  ]],
  [400, ["angle_of_deviation", "mud_density_in"]],
  [280, ["trip_tank_1_volume"]],
  [250, pit(12, 13, 14, 15, 16, 17, 18, 19, 20)],
  [220, pit(1)],
  [200, [
    "instant_rop", "bit_hydraulic_horsepower", "pump_hydraulic_horsepower", "pore_pressure", "bit_run_distance",
    "total_bit_revolutions", "critical_velocity", "velocity_at_collars", "hydrostatic_pressure", "bit_impact_force",
    "ecd_at_casing_shoe", "ecd_at_bit", "casing_circulating_pressure", "bit_circulating_pressure", "pressure_loss_total",
    "pressure_loss_open_hole", "pressure_loss_surface", "pressure_loss_casing", "pressure_loss_pipe", "plastic_viscosity",
    "cement_total_spm", "cement_total_strokes", "cement_pump_1_spm", "cement_pump_2_spm", "cement_pump_1_strokes",
    "cement_pump_2_strokes", "active_pit_volume", "return_flow", "mud_temperature_out", "mud_temperature_out_sensor_2",
    "flow_in_annulus", ...pit(2, 7), "yield_point", "gas_attenuation", "pipe_volume", "pipe_displacement", "washout",
    "run_speed", "average_run_speed",
  ]],
  [190, pit(10)],
  [180, pit(3)],
  [170, pit(9)],
  [160, pit(11)],
  [150, pit(4)],
  [145, ["trip_tank_2_volume"]],
  [144, ["top_drive_torque", "mud_chlorides_in", "mud_chlorides_out"]],
  [122, pit(8)],
  [120, ["block_position", ...pit(5)]],
  [100, [
    "bit_depth", "average_rop", "sample_depth", "torque_force_rotary_table", "torque_force_top_drive", "bit_rpm",
    "rotary_rpm", "rpm_rotary_table", "rotary_torque", "total_pit_volume", "total_pit_deviation", "rpm_top_drive",
    ...pit(6), "calculated_displacement", "measured_displacement", "gain_loss", "total_gain_loss",
    "total_calculated_displacement", "total_measured_displacement", "swab_surge_at_bit", "maximum_swab_surge_at_bit",
    "swab_surge_at_casing", "maximum_swab_surge_at_casing", "returns_destination", "hydrogen_sulfide", "carbon_dioxide",
    "delta_temperature_1", "delta_temperature_2", "temperature_gradient_1", "temperature_gradient_2", "pdc_bit",
    "delta_lag", "mechanical_specific_energy", "gamma_ray_mwd", "resistivity_mwd",
    ...numbered("hydrogen_sulfide_in_air_#", 1, 5), ...numbered("ambient_gas_in_air_#", 1, 5),
    ...numbered("trip_pump_#_volume", 1, 4), ...numbered("trip_pump_#_strokes", 1, 4),
  ]],
];

/** Maximum of a chartable stem that no row names, such as the trip tank deviation. */
export const OTHER_STEM_MAX = 100;

/** Every range stem with its built-in maximum: the stems above, then any chartable stem they leave out. */
export const RANGE_MAXIMA: ReadonlyMap<string, number> = (() => {
  const maxima = new Map<string, number>();
  for (const [max, stems] of MAXIMA) for (const stem of stems) maxima.set(stem, max);
  for (const parameter of CHART_PARAMETERS) {
    const stem = rangeStemOf(parameter.key);
    if (!maxima.has(stem)) maxima.set(stem, OTHER_STEM_MAX);
  }
  return maxima;
})();
