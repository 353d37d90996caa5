// The zone indicator: from the three light-gas ratios of every record it votes, per ratio, for an oil, gas or
// unproductive zone, and announces a zone once all three ratios agree on a new one: spoken three times, 4 s
// apart, and posted on "zone_channel" at once. The oil and gas bands are Pixler's; a ratio below the oil band or
// above the gas band votes unproductive, as in Pixler's method (docs/alarms.md).

export type Zone = "Oil Zone" | "Gas Zone" | "Unproductive Zone";

export const ZONE_SPEECH: Readonly<Record<Zone, string>> = {
  "Oil Zone": "You're currently in an Oil Zone.",
  "Gas Zone": "You're currently in a Gas Zone.",
  "Unproductive Zone": "You're currently in an Unproductive Zone.",
};

export const ZONE_REPEATS = 3;
export const ZONE_REPEAT_GAP_MS = 4000;

interface Bands {
  ratio: "c1_to_c2_1" | "c1_to_c3_1" | "c1_to_c4_1";
  oil: [number, number];
  gas: [number, number];
}

export const ZONE_BANDS: readonly Bands[] = [
  { ratio: "c1_to_c2_1", oil: [2, 10], gas: [10, 35] },
  { ratio: "c1_to_c3_1", oil: [10, 14], gas: [35, 82] },
  { ratio: "c1_to_c4_1", oil: [14, 21], gas: [82, 200] },
];

const within = (v: number, [low, high]: [number, number]) => v >= low && v <= high;

/**
 * One ratio's vote, or null to keep the previous one. Oil first, then gas, so a value on the shared edge votes
 * gas. A ratio that is missing, no number, zero or less (no methane, or the -999.25 marker) or infinite (no
 * heavier component at all, which is a gap in the analysis as often as dry gas) does not vote.
 */
export function vote(bands: Bands, raw: unknown): Zone | null {
  const value =
    typeof raw === "number" ? raw : typeof raw === "string" && raw.trim() !== "" ? Number(raw) : NaN;
  if (!Number.isFinite(value) || value <= 0) return null;
  let zone: Zone | null = null;
  if (within(value, bands.oil)) zone = "Oil Zone";
  if (within(value, bands.gas)) zone = "Gas Zone";
  if (value < bands.oil[0] || value > bands.gas[1]) zone = "Unproductive Zone";
  return zone;
}

export interface ZoneIndicatorDeps {
  speak(text: string): void;
  post(zone: Zone): void;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface ZoneIndicator {
  /** one gas summary (the `data` member of a "chrom_socket" message) */
  handle(gas: Readonly<Record<string, unknown>>): void;
  /** the last announced zone, "N/A" before the first */
  lastZone(): Zone | "N/A";
  /** stops the repeats still pending (the dashboard closes) */
  stop(): void;
}

export function createZoneIndicator(deps: ZoneIndicatorDeps): ZoneIndicator {
  const votes: (Zone | null)[] = ZONE_BANDS.map(() => null);
  let last: Zone | "N/A" = "N/A";
  const pending = new Set<unknown>();

  const announce = (zone: Zone) => {
    last = zone;
    deps.post(zone);
    const say = (remaining: number) => {
      deps.speak(ZONE_SPEECH[zone]);
      if (remaining <= 1) return;
      const handle = deps.setTimeout(() => {
        pending.delete(handle);
        say(remaining - 1);
      }, ZONE_REPEAT_GAP_MS);
      pending.add(handle);
    };
    say(ZONE_REPEATS);
  };

  return {
    handle(gas) {
      let changed = false;
      ZONE_BANDS.forEach((bands, i) => {
        const next = vote(bands, gas[bands.ratio]);
        if (next !== null && next !== votes[i]) {
          votes[i] = next;
          changed = true;
        }
      });
      if (!changed) return;
      const [first] = votes;
      if (first !== null && votes.every((v) => v === first) && last !== first) announce(first);
    },
    lastZone: () => last,
    stop() {
      for (const handle of pending) deps.clearTimeout(handle);
      pending.clear();
    },
  };
}
