// The arithmetic of the two gas readouts (the gas ratio panel and the chromatograph screen): component display,
// the wetness / balance / character ratios with their verbal interpretation, the light-gas ratios, the zone
// text and the gas origin. Pure functions over the gas summary posted on "chrom_socket", so every rule runs in
// tests. The interpretation follows the wetness-balance-character method of Haworth, Sellens and Whittaker
// (AAPG Bulletin 69, 1985); docs/gas-analysis.md states the two conditions it adds.

export const NULL_VALUE = -999.25;

export type GasUnit = "ppm" | "percentage" | "units";

/** The gas summary members the readouts read (numbers, or numeric text from older loggers). */
export type GasSummary = Record<string, unknown>;

const UNIT_SUFFIX: Record<GasUnit, string> = { ppm: " ppm", percentage: " %", units: " units" };

function suffixOf(unit: unknown): string {
  return UNIT_SUFFIX[(unit as GasUnit) in UNIT_SUFFIX ? (unit as GasUnit) : "ppm"];
}

function isNullMarker(value: unknown): boolean {
  return value === NULL_VALUE || value === "-999.25";
}

/**
 * One decimal, half up, for ratios and total gas: the null marker stays; a machine epsilon is added so 0.05
 * stored as 0.04999… still rounds up; not-a-number becomes 0; an infinite ratio stays infinite.
 */
export function round1(value: unknown): number {
  const n = Number(value);
  if (n === NULL_VALUE) return NULL_VALUE;
  const rounded = Math.round((n + Number.EPSILON) * 10) / 10;
  return Number.isNaN(rounded) ? 0 : rounded;
}

/** A component as the chosen gas unit shows it: ppm as received, % = ppm / 10,000, units = ppm × 50 / 10,000. */
export function componentText(value: unknown, unit: unknown): string {
  if (unit === "percentage") return `${(Number(value) * 1) / 10_000}${suffixOf(unit)}`;
  if (unit === "units") return `${(Number(value) * 50) / 10_000}${suffixOf(unit)}`;
  return `${String(value)}${suffixOf("ppm")}`;
}

/** Total gas, one decimal, with the suffix of `total_gas_unit` (the value itself is not converted). */
export function totalGasText(value: unknown, unit: unknown): string {
  return `${round1(value)}${suffixOf(unit)}`;
}

/** A number shown with a fixed count of decimals; 0 / 0 reads "NaN" and x / 0 reads "Infinity". */
export function fixed(value: number, decimals: number): string {
  return value.toFixed(decimals);
}

// ---- zone and origin --------------------------------------------------------------------------------------

export const ZONE_BANDS: readonly { text: string; test: (r: number) => boolean }[] = [
  { text: "Oil Bearing Zones", test: (r) => r < 5 },
  { text: "Oil & Gas Condensate Zones", test: (r) => r >= 5 && r <= 18 },
  { text: "Dry Gas Zones", test: (r) => r >= 18 && r <= 50 },
];

function zoneBand(ratio: number): string | null {
  return ZONE_BANDS.find((b) => b.test(ratio))?.text ?? null;
}

/**
 * The zone text from C1 / C2, then from C1 / C3 where that one falls in a band (above 50 keeps what was
 * there). `changed` tells whether either ratio fell in a band, which stamps the panel's "Updated" time.
 */
export function zoneText(c1c2: number, c1c3: number, previous: string): { text: string; changed: boolean } {
  let text = previous;
  let changed = false;
  for (const ratio of [c1c2, c1c3]) {
    const band = zoneBand(ratio);
    if (band !== null) {
      text = band;
      changed = true;
    }
  }
  return { text, changed };
}

/** Bernard's ratio C1 / (C2 + C3): above 500 biogenic, below 500 thermogenic; exactly 500 keeps the old text. */
export function originText(bernard: number, previous: string): string {
  if (bernard > 500) return "Biogenic";
  if (bernard < 500) return "Thermogenic";
  return previous;
}

// ---- interpretation ---------------------------------------------------------------------------------------

/**
 * The verbal interpretation of Wh, Bh and Ch: every rule that holds overwrites the text, so the last wins.
 * Rule 7 (productive gas) is the method's "Wh < Bh < 100": the two curves converging inside the gas band.
 * Rule 11 (residual oil inside the oil band) is the method's "Bh well below Wh": the curves diverged so far that
 * the balance ratio is under a quarter of the wetness.
 */
export const INTERPRETATION_RULES: readonly {
  text: string;
  holds: (wh: number, bh: number, ch: number) => boolean;
}[] = [
  { text: "Very dry gas", holds: (wh) => wh < 0.5 },
  { text: "Very dry gas, probably productive", holds: (wh, bh) => wh > 0.5 && bh > 100 },
  { text: "Gas. Density increases as Wh increases.", holds: (wh) => wh >= 0.5 && wh <= 17.5 },
  { text: "Oil. Density increases with Wh.", holds: (wh) => wh >= 17.5 && wh <= 40 },
  { text: "Residual Oil.", holds: (wh) => wh > 40 },
  { text: "Light Dry Gas", holds: (wh, bh) => wh < 0.5 && bh > 100 },
  {
    text: "Productive Gas. Density and wetness increases as two curves converge",
    holds: (wh, bh) => wh >= 0.5 && wh <= 17.5 && wh < bh && bh < 100,
  },
  {
    text: "Gas Condensate & Wet Gas",
    holds: (wh, bh, ch) => wh >= 0.5 && wh <= 17.5 && bh < wh && ch < 0.5,
  },
  {
    text: "High Gravity / High GOR Oil",
    holds: (wh, bh, ch) => wh >= 0.5 && wh <= 17.5 && bh < wh && ch > 0.5,
  },
  {
    text: "Oil. Gravity decreases as the curves diverge",
    holds: (wh, bh) => wh >= 17.5 && wh <= 40 && bh < wh,
  },
  { text: "Residual Oil", holds: (wh, bh) => wh >= 17.5 && wh <= 40 && bh < wh / 4 },
];

export function interpretation(wh: number, bh: number, ch: number, previous: string): string {
  let text = previous;
  for (const rule of INTERPRETATION_RULES) if (rule.holds(wh, bh, ch)) text = rule.text;
  return text;
}

// ---- the gas ratio panel ----------------------------------------------------------------------------------

export const COMPONENTS = [
  "methane_1",
  "ethane_1",
  "propane_1",
  "iso_butane_1",
  "normal_butane_1",
  "iso_pentane_1",
  "normal_pentane_1",
] as const;

export type Component = (typeof COMPONENTS)[number];

export interface PanelState {
  interpretation: string;
  zone: string;
  origin: string;
  /** when a zone band last held (ms since 1970), null before */
  zoneTime: number | null;
  totalGas: number;
  /** the seven components as received */
  components: Record<Component, unknown>;
  wh: string;
  bh: string;
  ch: string;
  fs: string;
  c1c2: number;
  c1c3: number;
  c1c4: number;
  c1c5: number;
  c1ic4: number;
  c1nc4: number;
  c2tg: string;
  c3tg: string;
}

export const PANEL_START: PanelState = {
  interpretation: "N/A",
  zone: "N/A",
  origin: "N/A",
  zoneTime: null,
  totalGas: 0,
  components: Object.fromEntries(COMPONENTS.map((c) => [c, 0])) as Record<Component, unknown>,
  wh: "0",
  bh: "0",
  ch: "0",
  fs: "0",
  c1c2: 0,
  c1c3: 0,
  c1c4: 0,
  c1c5: 0,
  c1ic4: 0,
  c1nc4: 0,
  c2tg: "0",
  c3tg: "0",
};

/** Methane or ethane missing: 0, the null marker, or no number at all (a record without a chromatograph). */
function noAnalysis(value: unknown): boolean {
  if (value === 0 || isNullMarker(value)) return true;
  return value === undefined || value === null || value === "" || Number.isNaN(Number(value));
}

/** The panel's next state for one gas summary; `now` stamps the zone time. */
export function panelUpdate(previous: PanelState, gas: GasSummary, now: number): PanelState {
  const totalGas = round1(gas.total_gas);
  if (noAnalysis(gas.methane_1) || noAnalysis(gas.ethane_1)) {
    console.log("[gas_ratios] - Methane is: ", gas.methane_1, "No analysis");
    return { ...previous, totalGas, interpretation: "N/A", zone: "N/A" };
  }
  const components = Object.fromEntries(COMPONENTS.map((c) => [c, gas[c]])) as Record<Component, unknown>;
  const n = (c: Component) => (isNullMarker(gas[c]) ? 0 : Number(gas[c]));
  const [c1, c2, c3, ic4, nc4, ic5, nc5] = COMPONENTS.map(n);
  const sum = c1 + c2 + c3 + ic4 + nc4 + ic5 + nc5;
  const wh = ((c2 + c3 + ic4 + nc4 + ic5 + nc5) / sum) * 100;
  const bh = (c1 + c2) / (c3 + ic4 + nc4 + ic5 + nc5);
  const ch = (ic4 + nc4 + ic5 + nc5) / c3;
  const fs = c1 / c3 - c1 / (ic4 + nc4);
  const zone = zoneText(c1 / c2, c1 / c3, previous.zone);
  const bernard = c1 / (c2 + c3);
  console.log("[gas_ratios] - Bernard's Ratio: ", bernard);
  return {
    interpretation: interpretation(wh, bh, ch, previous.interpretation),
    zone: zone.text,
    origin: originText(bernard, previous.origin),
    zoneTime: zone.changed ? now : previous.zoneTime,
    totalGas,
    components,
    wh: fixed(wh, 1),
    bh: fixed(bh, 1),
    ch: fixed(ch, 1),
    fs: fixed(fs, 1),
    c1c2: round1(c1 / c2),
    c1c3: round1(c1 / c3),
    c1c4: round1(c1 / (nc4 + ic4)),
    c1c5: round1(c1 / (nc5 + ic5)),
    c1ic4: round1(c1 / ic4),
    c1nc4: round1(c1 / nc4),
    c2tg: fixed(c2 / sum, 4),
    c3tg: fixed(c3 / sum, 4),
  };
}

// ---- the chromatograph screen -----------------------------------------------------------------------------

export interface ChromatographState {
  /** the time of the last message (ms since 1970), null before the first */
  updated: number | null;
  components: Record<Component, unknown>;
  totalGas: unknown;
  ratios: { label: string; value: number }[];
  zone: string;
  origin: string;
}

export const CHROMATOGRAPH_START: ChromatographState = {
  updated: null,
  components: PANEL_START.components,
  totalGas: 0,
  ratios: [],
  zone: "N/A",
  origin: "N/A",
};

/** The chromatograph screen's next state: its ratios come from the values as received, null markers and all. */
export function chromatographUpdate(
  previous: ChromatographState,
  gas: GasSummary,
  now: number,
): ChromatographState {
  const v = (member: string) => Number(gas[member]);
  const [c1, c2, c3, ic4, nc4, , nc5] = COMPONENTS.map(v);
  const total = v("total_gas");
  return {
    updated: now,
    components: Object.fromEntries(COMPONENTS.map((c) => [c, gas[c]])) as Record<Component, unknown>,
    totalGas: gas.total_gas,
    ratios: [
      { label: "C1/C2:", value: round1(c1 / c2) },
      { label: "C1/C3:", value: round1(c1 / c3) },
      { label: "C1/C4:", value: round1(c1 / nc4) },
      { label: "C1/iC4:", value: round1(c1 / ic4) },
      { label: "C1/nC4:", value: round1(c1 / nc4) },
      { label: "C1/C5:", value: round1(c1 / nc5) },
      { label: "C2/Total:", value: round1(v("c2_to_total") / total) },
      { label: "C3/Total:", value: round1(v("c3_to_total") / total) },
    ],
    zone: zoneText(c1 / c2, c1 / c3, previous.zone).text,
    origin: originText(c1 / (c2 + c3), previous.origin),
  };
}

// ---- the relative "Updated" time --------------------------------------------------------------------------

const UNITS: readonly [string, number][] = [
  ["year", 365 * 86_400_000],
  ["month", 30 * 86_400_000],
  ["week", 7 * 86_400_000],
  ["day", 86_400_000],
  ["hour", 3_600_000],
  ["minute", 60_000],
  ["second", 1000],
];

/** "12 seconds ago", "1 minute ago" ... and how long until the text can change (refresh period). */
export function relativeTime(elapsedMs: number): { text: string; refreshMs: number } {
  const ms = Math.max(0, elapsedMs);
  const [unit, size] = UNITS.find(([, s]) => ms >= s) ?? UNITS[UNITS.length - 1];
  const count = Math.floor(ms / size);
  const refreshMs = ms < 60_000 ? 1000 : ms < 3_600_000 ? 60_000 : 3_600_000;
  return { text: `${count} ${unit}${count === 1 ? "" : "s"} ago`, refreshMs };
}

/** The chromatograph screen's clock: local "hh:mm:ss AM", or "00:00:00 ??" before the first message. */
export function clockText(time: number | null): string {
  if (time === null) return "00:00:00 ??";
  const d = new Date(time);
  const h = d.getHours();
  const two = (x: number) => String(x).padStart(2, "0");
  return `${two(h % 12 === 0 ? 12 : h % 12)}:${two(d.getMinutes())}:${two(d.getSeconds())} ${h < 12 ? "AM" : "PM"}`;
}
