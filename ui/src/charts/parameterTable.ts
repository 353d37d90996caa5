// The chartable parameters, in chart index order. The index is the position of a parameter's series and value
// axis in every chart panel, so the order must never change. The table itself is parameterFields.json, which the
// engine's build also reads for its history arrays and recorded fields.
import fields from "./parameterFields.json";

export interface ChartParameter {
  index: number;
  /** dash-separated key: series id, selector value, stored chart selection */
  key: string;
  /** series name */
  name: string;
  /** the alias store's initial label */
  defaultAlias: string;
}

/** Where a parameter's names depart from its underscore form. */
export interface ParameterDepartures {
  recordField?: string;
  historyArray?: string;
  /**
   * recorded field the history array is built from, when not the record field (torque-force-rotary-table:
   * live points come from the record's own field, recorded history has only the rotary torque force)
   */
  historySource?: string;
  aliasKey?: string;
  unitEntry?: string;
  rangeStem?: string;
}

export const DEPARTURES: Readonly<Record<string, ParameterDepartures>> = fields.departures;

export const CHART_PARAMETERS: readonly ChartParameter[] = fields.chartParameters.map(
  ([key, name, defaultAlias], index) => ({ index, key, name, defaultAlias }),
);

const INDEX_BY_KEY: ReadonlyMap<string, number> = new Map(CHART_PARAMETERS.map((p) => [p.key, p.index]));

/** `hook-load` → `hook_load`: a plain character replacement. */
export function underscoreOf(key: string): string {
  return key.replaceAll("-", "_");
}

/** Chart index of a parameter key, or -1 for a key that is not chartable. */
export function indexOfKey(key: string): number {
  return INDEX_BY_KEY.get(key) ?? -1;
}

export function recordFieldOf(key: string): string {
  return DEPARTURES[key]?.recordField ?? underscoreOf(key);
}

export function historyArrayOf(key: string): string {
  return DEPARTURES[key]?.historyArray ?? `${underscoreOf(key)}_array`;
}

/** Recorded field that the parameter's history array is built from. */
export function historySourceOf(key: string): string {
  return DEPARTURES[key]?.historySource ?? recordFieldOf(key);
}

export function aliasKeyOf(key: string): string {
  return DEPARTURES[key]?.aliasKey ?? `${underscoreOf(key)}_alias`;
}

export function unitEntryOf(key: string): string {
  return DEPARTURES[key]?.unitEntry ?? underscoreOf(key);
}

/** Stem of the parameter's `_min` / `_max` fields in the series range store. */
export function rangeStemOf(key: string): string {
  return DEPARTURES[key]?.rangeStem ?? underscoreOf(key);
}
