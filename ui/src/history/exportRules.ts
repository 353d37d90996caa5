// The export window's choices and what they turn into: the parameters the charts show, the file name offered,
// the request to the engine's export worker (docs/export.md) and the texts of its progress.
import { CHART_SELECTION_FIELDS } from "../charts/chartConfigStore";
import { CHART_PARAMETERS, indexOfKey } from "../charts/parameterTable";

export type ExportFormat = "las" | "csv";
export type ExportUnits = "English" | "Metric";
export type ExportIndex = "time" | "depth";
export type ParameterChoice = "charts" | "all";

/** The length of the charts' window when the charts have not told theirs: 13 hours. */
export const DEFAULT_WINDOW_MS = 13 * 60 * 60 * 1000;

/** The parameters selected in the chart panels' slots, panel by panel, each once; unknown or empty ones left out. */
export function chartSelections(config: Readonly<Record<string, unknown>>): string[] {
  const keys: string[] = [];
  for (const field of CHART_SELECTION_FIELDS) {
    const key = config[field];
    if (typeof key === "string" && indexOfKey(key) >= 0 && !keys.includes(key)) keys.push(key);
  }
  return keys;
}

export const ALL_PARAMETER_COUNT = CHART_PARAMETERS.length;

/** Long name of a parameter key, for the list the window shows. */
export function parameterName(key: string): string {
  const index = indexOfKey(key);
  return index >= 0 ? CHART_PARAMETERS[index].name : key;
}

const pad = (n: number) => String(n).padStart(2, "0");

/** `<input type="datetime-local" step="1">` text of a time (whole seconds), in this computer's time zone. */
export function localInputText(ms: number): string {
  const d = new Date(ms);
  if (Number.isNaN(d.getTime())) return "";
  return (
    `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}` +
    `T${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`
  );
}

/** A range in whole seconds that holds the given one: the window's inputs show seconds, not milliseconds. */
export function wholeSeconds(min: number, max: number): { from: number; to: number } {
  return { from: Math.floor(min / 1000) * 1000, to: Math.ceil(max / 1000) * 1000 };
}

/** The parameters' names for the window: the first `shown`, then how many more. */
export function parameterSummary(keys: readonly string[], shown = 10): string {
  const names = keys.slice(0, shown).map(parameterName).join(", ");
  return keys.length > shown ? `${names} and ${keys.length - shown} more` : names;
}

/** The time of a `datetime-local` text (local time), or NaN. */
export function timeOfLocalInput(text: string): number {
  return /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?$/.test(text)
    ? new Date(text).getTime()
    : Number.NaN;
}

/** A file name from the well and the start time (UTC), safe on every file system: `Well_7_20261215-0600Z.las`. */
export function suggestedFileName(well: string, fromMs: number, format: ExportFormat): string {
  const name = well.replace(/[^A-Za-z0-9._-]+/g, "_").replace(/^[._]+|_+$/g, "") || "well";
  const d = new Date(fromMs);
  const stamp = Number.isNaN(d.getTime())
    ? ""
    : `_${d.getUTCFullYear()}${pad(d.getUTCMonth() + 1)}${pad(d.getUTCDate())}-${pad(d.getUTCHours())}${pad(d.getUTCMinutes())}Z`;
  return `${name}${stamp}.${format}`;
}

export interface ExportChoices {
  wellId: unknown;
  from: number;
  to: number;
  format: ExportFormat;
  units: ExportUnits;
  index: ExportIndex;
  parameters: string[] | "all";
}

/** What is wrong with the choices, in the window's words, or null when they can be exported. */
export function choicesProblem(c: ExportChoices): string | null {
  if (c.wellId === undefined || c.wellId === null || c.wellId === "")
    return "No well yet: connect to a well first.";
  if (!Number.isFinite(c.from) || !Number.isFinite(c.to)) return "Enter both times.";
  if (c.from > c.to) return "The time range ends before it starts.";
  if (c.parameters !== "all" && c.parameters.length === 0) return "No parameters are selected in the charts.";
  return null;
}

/** The message that starts the export worker. */
export function exportMessage(c: ExportChoices, output: string) {
  return {
    action: "export",
    wellId: c.wellId,
    from: c.from,
    to: c.to,
    format: c.format,
    units: c.units,
    index: c.index,
    parameters: c.parameters,
    output,
  };
}

export type ExportState =
  | { phase: "idle" }
  | { phase: "choosing" }
  | { phase: "running"; written: number; total: number }
  | { phase: "done"; written: number; output: string }
  | { phase: "failed"; reason: string }
  | { phase: "cancelled" };

/** The worker's messages applied to the window's state (unknown messages change nothing). */
export function nextState(state: ExportState, message: unknown, output: string): ExportState {
  if (typeof message !== "object" || message === null) return state;
  const m = message as Record<string, unknown>;
  const count = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
  switch (m.action) {
    case "progress":
      return { phase: "running", written: count(m.written), total: count(m.total) };
    case "done":
      return { phase: "done", written: count(m.written), output };
    case "failed":
      return { phase: "failed", reason: typeof m.reason === "string" ? m.reason : "unknown reason" };
    case "cancelled":
      return { phase: "cancelled" };
    default:
      return state;
  }
}

/** The line under the progress bar. */
export function statusText(state: ExportState): string {
  switch (state.phase) {
    case "idle":
      return "";
    case "choosing":
      return "Choosing the file...";
    case "running":
      return state.total > 0
        ? `Exporting: ${state.written.toLocaleString("en-US")} of ${state.total.toLocaleString("en-US")} records`
        : "Exporting...";
    case "done":
      return `Exported ${state.written.toLocaleString("en-US")} ${state.written === 1 ? "row" : "rows"} to ${state.output}`;
    case "failed":
      return `Export failed: ${state.reason}`;
    case "cancelled":
      return "Export cancelled; no file was written.";
  }
}
