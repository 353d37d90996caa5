// Fields of the live-values store that mirror the well record, in update order.

/** Replaced only when the numeric value changes; `hole_depth` comes from the record's `measured_depth`. */
// prettier-ignore
export const NUMERIC_MIRROR_FIELDS = [
  "hole_depth", "vertical_depth", "block_position", "bit_depth", "angle_of_deviation", "instant_rop",
  "average_rop", "d_exponent", "sample_depth", "vertical_sample_depth", "rpm_rotary_table",
  "torque_force_top_drive", "sample_annulus", "total_gas", "total_gas_sensor_2", "pore_pressure",
  "rotary_rpm", "bit_rpm", "rotary_torque", "active_pit_volume", "active_pit_deviation", "total_pit_volume",
  "total_pit_deviation", "return_flow", "hook_load", "weight_on_bit", "mud_density_in", "mud_density_out",
  "mud_temperature_in", "mud_temperature_out_sensor_1", "mud_temperature_out_sensor_2", "mud_chlorides_in",
  "mud_chlorides_out", "pump_1_rate", "pump_2_rate", "pump_3_rate", "pump_4_rate", "total_spm_annulus",
  "torque_force_rotary_table", "total_spm_riser", "pump_1_strokes", "pump_2_strokes", "pump_3_strokes",
  "pump_4_strokes", "cement_pump_1_spm", "cement_pump_2_spm", "cement_pump_1_strokes",
  "cement_pump_2_strokes", "cement_total_spm", "cement_total_strokes", "total_strokes_annulus",
  "total_strokes_riser", "pump_pressure", "casing_pressure", "flow_in_annulus", "flow_in_riser",
  "bottoms_up_volume", "bottoms_up_strokes", "riser_volume", "riser_strokes", "surface_to_bit_volume",
  "surface_to_bit_strokes", "bit_hydraulic_horsepower", "pump_hydraulic_horsepower",
  "bit_hydraulic_hp_per_square_inch", "bit_impact_force", "ecd_at_bit", "ecd_at_casing_shoe",
  "hydrostatic_pressure", "plastic_viscosity", "yield_point", "bit_circulating_pressure",
  "casing_circulating_pressure", "pressure_loss_surface", "pressure_loss_pipe", "pressure_loss_casing",
  "pressure_loss_open_hole", "pressure_loss_total", "velocity_at_collars", "critical_velocity",
  "gas_attenuation", "total_bit_revolutions", "pipe_volume", "calculated_displacement",
  "measured_displacement", "gain_loss", "total_calculated_displacement", "total_measured_displacement",
  "total_gain_loss", "swab_surge_at_bit", "maximum_swab_surge_at_bit", "swab_surge_at_casing",
  "maximum_swab_surge_at_casing", "pit_1_volume", "pit_2_volume", "pit_3_volume", "pit_4_volume",
  "pit_5_volume", "pit_6_volume", "pit_7_volume", "pit_8_volume", "pit_9_volume", "pit_10_volume",
  "pit_11_volume", "pit_12_volume", "pit_13_volume", "pit_14_volume", "pit_15_volume", "pit_16_volume",
  "pit_17_volume", "pit_18_volume", "pit_19_volume", "pit_20_volume", "trip_tank_1_volume",
  "trip_tank_2_volume", "pit_1_temperature", "pit_2_temperature", "pit_3_temperature", "pit_4_temperature",
  "pit_5_temperature", "pit_6_temperature", "pit_7_temperature", "pit_8_temperature", "pit_9_temperature",
  "pit_10_temperature", "pit_11_temperature", "pit_12_temperature", "pit_13_temperature",
  "pit_14_temperature", "pit_15_temperature", "pit_16_temperature", "pit_17_temperature",
  "pit_18_temperature", "pit_19_temperature", "pit_20_temperature", "pit_1_density", "pit_2_density",
  "pit_3_density", "pit_4_density", "pit_5_density", "pit_6_density", "pit_7_density", "pit_8_density",
  "pit_9_density", "pit_10_density", "pit_11_density", "pit_12_density", "pit_13_density", "pit_14_density",
  "pit_15_density", "pit_16_density", "pit_17_density", "pit_18_density", "pit_19_density",
  "pit_20_density", "methane_1", "ethane_1", "propane_1", "iso_butane_1", "normal_butane_1",
  "iso_pentane_1", "normal_pentane_1", "neo_pentane", "reference_gas_injected", "reference_gas_reported",
  "shale", "pdc_bit",
] as const;

/** Replaced on every record. */
// prettier-ignore
export const ALWAYS_MIRROR_FIELDS = [
  "off_bottom", "in_slips", "on_bottom_time", "off_bottom_time", "in_slips_time", "bottoms_up_time",
  "riser_minutes", "surface_to_bit_time", "rig_activity", "formation_porosity", "bit_run_distance",
  "bit_diameter", "pipe_displacement", "washout", "carbon_dioxide", "hydrogen_sulfide", "casing_shoe_depth",
  "string_length", "connection_time", "average_connection_time", "maximum_connection_time", "run_speed",
  "average_run_speed", "maximum_run_speed", "singles_pulled", "singles_remaining", "trip_direction",
  "trip_subject", "trip_fill_method", "returns_destination", "cycle_date", "cycle_time", "fid_hot_wire",
  "sand", "limestone", "clay", "marl", "silt", "limonite", "bentonite", "dolomite", "anhydrite", "chert",
  "salt", "coal", "sandstone", "interpretive_lithology", "lithology_sample_depth", "pump_1_wits_strokes",
  "pump_2_wits_strokes", "pump_3_wits_strokes", "pump_4_wits_strokes", "ecd_bit_wits", "ecd_pwd_wits",
  "ecd_shoe_wits", "ecd_td_wits", "gamma_ray_mwd", "resistivity_mwd", "mechanical_specific_energy",
  "rotary_torque_force", "block_velocity", "delta_temperature_1", "delta_temperature_2",
  "temperature_gradient_1", "temperature_gradient_2", "delta_lag", "hydrogen_sulfide_in_air_1",
  "hydrogen_sulfide_in_air_2", "hydrogen_sulfide_in_air_3", "hydrogen_sulfide_in_air_4",
  "hydrogen_sulfide_in_air_5", "ambient_gas_in_air_1", "ambient_gas_in_air_2", "ambient_gas_in_air_3",
  "ambient_gas_in_air_4", "ambient_gas_in_air_5", "trip_pump_1_volume", "trip_pump_2_volume",
  "trip_pump_3_volume", "trip_pump_4_volume", "trip_pump_1_strokes", "trip_pump_2_strokes",
  "trip_pump_3_strokes", "trip_pump_4_strokes", "trip_tank_deviation", "lag_time", "down_strokes",
  "stroke_sum", "volume_pumped", "annular_volume", "string_volume", "lag_strokes",
] as const;

/** Mirror fields that the record update leaves alone; the charts read them for their current values. */
export const UNMIRRORED_FIELDS = [
  "rpm_top_drive",
  "top_drive_torque",
  "choke_line_pressure",
  "kill_line_pressure",
  "cement_line_pressure",
] as const;

/** Taken from the record with the null value shown as "N/A". */
export const STANDS_FIELDS = ["stands_pulled", "stands_remaining"] as const;

export type MirrorField =
  | (typeof NUMERIC_MIRROR_FIELDS)[number]
  | (typeof ALWAYS_MIRROR_FIELDS)[number]
  | (typeof UNMIRRORED_FIELDS)[number]
  | (typeof STANDS_FIELDS)[number];

/** Texts that a reset writes instead of the number 0. */
export const RESET_TEXTS: Readonly<Partial<Record<MirrorField, string>>> = {
  lag_time: "00:00",
  down_strokes: "0",
  stroke_sum: "0",
  volume_pumped: "0",
  annular_volume: "0",
  string_volume: "0",
  lag_strokes: "0",
};

/** Left as they are by a reset. */
export const RESET_KEEPS: readonly MirrorField[] = ["off_bottom", "in_slips"];
