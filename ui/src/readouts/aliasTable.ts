// Default labels of the alias store, one per parameter, in table order. The table is aliasDefaults.json,
// which the rig simulator also sends as a logger's default aliases.
import defaults from "./aliasDefaults.json";

/** Parameters that carry a label, in table order, each with its default label. */
export const ALIAS_DEFAULTS: readonly (readonly [parameter: string, label: string])[] = defaults as [
  string,
  string,
][];

/** Field of the alias store that holds a parameter's label. */
export function aliasField(parameter: string): string {
  return `${parameter}_alias`;
}
