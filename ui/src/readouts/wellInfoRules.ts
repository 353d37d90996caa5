// The figures of the well information block.
import { asNumber } from "./cardRules";

/** Length of a stand in the record's depth unit. */
export const STAND_LENGTH = 102;

/** Share of the target depth drilled, one decimal; "NaN" or "Infinity" when the target is missing or 0. */
export function percentCompleted(measuredDepth: unknown, targetDepth: unknown): string {
  return ((asNumber(measuredDepth) / asNumber(targetDepth)) * 100).toFixed(1);
}

/** Stands in the hole: bit depth over the stand length, to the nearest whole number. */
export function standsInHole(bitDepth: unknown): string {
  const stands = asNumber(bitDepth) / STAND_LENGTH;
  return Number.isFinite(stands) ? String(Math.round(stands)) : String(stands);
}

/** The record fields the block keeps in the stores, with the store that keeps each. */
export const WELL_INFO_FIELDS: readonly { field: string; store: "well" | "live"; setter: string }[] = [
  { field: "spud_date", store: "well", setter: "setSpudDate" },
  { field: "bit_diameter", store: "live", setter: "setBitDiameter" },
  { field: "hole_size", store: "well", setter: "setHoleSize" },
  { field: "client_operator", store: "well", setter: "setClientOperator" },
  { field: "well_name", store: "well", setter: "setWellName" },
  { field: "field_location", store: "well", setter: "setFieldLocation" },
  { field: "target_depth", store: "well", setter: "setTargetDepth" },
  { field: "rig_name", store: "well", setter: "setRigName" },
];
