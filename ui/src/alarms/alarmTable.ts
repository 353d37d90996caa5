// Parameters that carry alarm limits in the alarm settings store.
import parameters from "./alarmParameters.json";

// The list is a JSON table so the live benchmark can enable every limit without a copy of it.
export const ALARM_PARAMETERS: readonly string[] = parameters;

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
