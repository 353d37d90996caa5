// Static tables a rig's logger sends: the default short labels (aliases) of every parameter, and
// the field order of a stored record (one line of a history file).
import { readFileSync } from "node:fs";

// The pages' own table of default labels (ui/src/readouts/aliasDefaults.json), keyed as a logger sends them.
const ALIAS_TABLE = new URL("../../ui/src/readouts/aliasDefaults.json", import.meta.url);
export const DEFAULT_ALIASES = Object.freeze(
  Object.fromEntries(
    JSON.parse(readFileSync(ALIAS_TABLE, "utf8")).map(([parameter, label]) => [`${parameter}_alias`, label]),
  ),
);

// The recorded fields in stored order, from the parameter table that the pages and the engine's build read.
const PARAMETER_TABLE = new URL("../../ui/src/charts/parameterFields.json", import.meta.url);
export const STORED_FIELDS = Object.freeze(JSON.parse(readFileSync(PARAMETER_TABLE, "utf8")).recordedFields);
