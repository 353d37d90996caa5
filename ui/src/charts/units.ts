// The window's parameter definition table (units and conversion factors), the logger's units update, the
// selector label and the readout rule. Not persisted: every start begins from the built-in entries.
import { CHART_PARAMETERS, aliasKeyOf, unitEntryOf } from "./parameterTable";
import { builtInUnitEntries, type UnitEntry } from "./unitTable";

export type { UnitEntry } from "./unitTable";
export type UnitSystem = "English" | "Metric" | (string & {});

const NO_READING = -999.25;

const DEFAULT_ALIAS: ReadonlyMap<string, string> = new Map(
  CHART_PARAMETERS.map((p) => [p.key, p.defaultAlias]),
);

// Labels from the logger are shown as text; anything else in their place reads as empty.
function labelText(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

function factorOf(value: unknown): number | null {
  if (value === undefined || value === null || value === "") return null;
  return Number(value);
}

/**
 * The offset of a units update member. The logger's members usually carry only the three fields: then the entry
 * keeps its offset while the labels name the same two scales (°F and °C with a more precise factor), and loses it
 * when they name others (an offset belongs to a pair of scales). A member's own offset always wins.
 */
function applyOffset(entry: UnitEntry, received: unknown, sameScales: boolean): void {
  const offset =
    received === undefined ? (sameScales ? entry.conversion_offset : undefined) : factorOf(received);
  if (offset === undefined || offset === null || offset === 0) delete entry.conversion_offset;
  else entry.conversion_offset = offset;
}

export class UnitTable {
  // A Map, so member names such as "__proto__" from the logger are never entries.
  private readonly entries = new Map<string, UnitEntry>(builtInUnitEntries());

  entry(name: string): UnitEntry | undefined {
    return this.entries.get(name);
  }

  names(): string[] {
    return [...this.entries.keys()];
  }

  /**
   * Takes the `units` member of a `config` message. Members named after an entry replace its three fields, in
   * member order; other members are ignored. A null or missing value stops the update there, keeping what was
   * applied before it.
   */
  applyUnitsUpdate(units: unknown): void {
    try {
      if (typeof units !== "object" || units === null || Array.isArray(units)) {
        throw new TypeError("units is not an object");
      }
      for (const [name, value] of Object.entries(units as Record<string, unknown>)) {
        const entry = this.entries.get(name);
        if (!entry) continue;
        if (value === null || value === undefined) throw new TypeError(`units member ${name} has no value`);
        const fields = typeof value === "object" ? (value as Record<string, unknown>) : {};
        const english = labelText(fields.english_unit);
        const metric = labelText(fields.metric_unit);
        const sameScales = english === entry.english_unit && metric === entry.metric_unit;
        entry.english_unit = english;
        entry.metric_unit = metric;
        entry.conversion_factor = factorOf(fields.conversion_factor);
        applyOffset(entry, fields.conversion_offset, sameScales);
      }
    } catch (error) {
      console.error("Fetching parameter units failed", error);
    }
  }
}

/** The dashboard window's one table. */
export const unitTable = new UnitTable();

/** Two decimals: |x| × 100 to 15 significant digits, rounded half up, ÷ 100, sign restored (1.005 → 1.01). */
export function roundTwoDecimals(value: number): number {
  if (!Number.isFinite(value)) return value;
  const hundredths = Math.round(Number((Math.abs(value) * 100).toPrecision(15)));
  const rounded = hundredths / 100;
  return value < 0 ? -rounded : rounded;
}

/**
 * Selector label of a chartable parameter: its alias, a blank, and its English unit in parentheses. The English
 * label whatever the unit system, since the charts plot received values unconverted.
 */
export function selectorLabel(
  key: string,
  aliases: Readonly<Record<string, unknown>>,
  table: UnitTable = unitTable,
): string {
  const stored = aliases[aliasKeyOf(key)];
  // A label the logger's aliases left without a value falls back to the default rather than "undefined".
  const alias = stored === undefined || stored === null ? (DEFAULT_ALIAS.get(key) ?? key) : String(stored);
  return `${alias} (${table.entry(unitEntryOf(key))?.english_unit ?? ""})`;
}

export interface Readout {
  value: unknown;
  unit: string;
}

/**
 * A value of unit entry `entryName` for display: as received with the English unit, or in the Metric system
 * converted ((value + offset) × factor) and rounded to two decimals, with the Metric unit.
 */
export function readout(
  value: unknown,
  entryName: string,
  unitSystem: UnitSystem,
  table: UnitTable = unitTable,
): Readout {
  const entry = table.entry(entryName);
  if (unitSystem !== "Metric") return { value, unit: entry?.english_unit ?? "" };
  const unit = entry?.metric_unit ?? "";
  const factor = entry ? entry.conversion_factor : 1;
  // Only numbers and numeric text convert; flags and empty text are shown as received.
  const received =
    typeof value === "number"
      ? value
      : typeof value === "string" && value.trim() !== ""
        ? Number(value)
        : Number.NaN;
  // The absent-reading marker is no measurement: converted it would read as a real depth or volume.
  if (received === NO_READING) return { value, unit };
  const offset = entry?.conversion_offset ?? 0;
  const product = factor === null ? Number.NaN : (received + offset) * factor;
  // Text that is no number ("N/A") or an emptied factor: show what was received rather than NaN.
  if (!Number.isFinite(product)) return { value, unit };
  return { value: roundTwoDecimals(product), unit };
}
