// The dashboard shell's tables and the small rules over them: menus, networks, zoom, the live-scroll and
// memory-refresh timers and the keyboard. No window here, so every rule runs in tests.

export { RECEIVE_NETWORKS, networkLabel } from "../../feed/networks";

export const SCROLL_PERIODS: readonly { label: string; ms: number }[] = [
  { label: "30 minutes", ms: 1_800_000 },
  { label: "40 minutes", ms: 2_400_000 },
  { label: "50 minutes", ms: 3_000_000 },
  { label: "60 Minutes", ms: 3_600_000 },
  { label: "70 Minutes", ms: 4_200_000 },
];

/** Sizes in px; the menu shows them as "10px" ... */
export const COMMENT_FONT_SIZES: readonly number[] = [10, 12, 14, 16, 18, 20];

export const LINE_WIDTHS: readonly { label: string; width: number }[] = [
  { label: "Plot Line 1", width: 1 },
  { label: "Plot Line 1.5", width: 1.5 },
  { label: "Plot Line 2", width: 2 },
  { label: "Plot Line 2.5", width: 2.5 },
  { label: "Plot Line 3", width: 3 },
];

export const GAS_UNITS: readonly { label: string; unit: string }[] = [
  { label: "Percentage", unit: "percentage" },
  { label: "Units", unit: "units" },
  { label: "PPM", unit: "ppm" },
];

export const CHART_THEMES: readonly string[] = ["White Mode", "Dark Mode"];

/** The playback jumps of the "UP TO.." and "DOWN TO.." menus; a separator follows the marked ones. */
export const PLAYBACK_JUMPS: readonly { back: string; forward: string; ms: number; separatorAfter?: true }[] =
  [
    { back: "20 mins Back", forward: "20 mins Forward", ms: 1_200_000 },
    { back: "30 mins Back", forward: "30 mins Forward", ms: 1_800_000 },
    { back: "40 mins Back", forward: "40 mins Forward", ms: 2_400_000 },
    { back: "50 mins Back", forward: "50 mins Forward", ms: 3_000_000, separatorAfter: true },
    { back: "1 Hr Back", forward: "1 Hr Forward", ms: 3_600_000 },
    { back: "2 Hrs Back", forward: "2 Hrs Forward", ms: 7_200_000 },
    { back: "3 Hrs Back", forward: "3 Hrs Forward", ms: 10_800_000 },
    { back: "4 Hrs Back", forward: "4 Hrs Forward", ms: 14_400_000 },
    { back: "5 Hrs Back", forward: "5 Hrs Forward", ms: 18_000_000, separatorAfter: true },
    { back: "1 Day Back", forward: "1 Day Forward", ms: 86_400_000 },
    { back: "2 Days Back", forward: "2 Days Forward", ms: 172_800_000, separatorAfter: true },
  ];

export const RIGHT_COLUMN_VIEWS: readonly { label: string; value: string }[] = [
  { label: "Pump, Block, Rotary, HKLD, Temp, WOB", value: "gauges" },
  { label: "Mud Pit Tanks", value: "pits" },
  { label: "Gas Composition / Gas Ratios", value: "gasratio" },
];

// ---- zoom --------------------------------------------------------------------------------------------

export const ZOOM_DEFAULT = 0.8;
export const ZOOM_STEP = 0.1;
// Steps of 0.1 would otherwise reach 0 and below, which the window refuses; the top keeps text on screen.
export const ZOOM_MIN = 0.3;
export const ZOOM_MAX = 3;

export type ZoomAction = "in" | "out" | "reset";

/**
 * The next zoom factor. Kept to one decimal so repeated steps do not drift (0.7 + 0.1 stays 0.8, and the top
 * bar's truncated percentage never shows 79 for 0.8); a step past a bound leaves the factor where it is.
 */
export function nextZoom(current: unknown, action: ZoomAction): number {
  if (action === "reset") return ZOOM_DEFAULT;
  const base = typeof current === "number" && Number.isFinite(current) ? current : ZOOM_DEFAULT;
  const next = Math.round((base + (action === "in" ? ZOOM_STEP : -ZOOM_STEP)) * 10) / 10;
  if (next < ZOOM_MIN - 1e-9 || next > ZOOM_MAX + 1e-9) return base;
  return next;
}

/** "Zoom: " text of the top bar: the factor × 100, truncated. */
export function zoomPercent(factor: unknown): string {
  const n = typeof factor === "number" ? factor : Number(factor);
  // A tiny epsilon so 0.29999999999999993 (a factor stored by an older step) still reads 30.
  return `${Math.trunc(n * 100 + 1e-9)}%`;
}

// ---- keyboard ----------------------------------------------------------------------------------------

export type KeyVerdict = "zoom-in" | "zoom-out" | "block-print" | "block-reload" | null;

export function keyVerdict(event: { key: string; ctrlKey: boolean }): KeyVerdict {
  if (event.key === "F5") return "block-reload";
  if (!event.ctrlKey) return null;
  if (event.key === "+" || event.key === "=") return "zoom-in";
  if (event.key === "-") return "zoom-out";
  if (event.key === "p" || event.key === "P") return "block-print";
  return null;
}

// ---- timers ------------------------------------------------------------------------------------------

export interface TimerHost {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const windowTimers: TimerHost = {
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export const LIVE_SCROLL_LEAD_MS = 1_200_000;

/**
 * The live-scroll timer: first after `scrollTime`, then every `scrollTime` less 20 minutes, reading the
 * setting afresh each time. One timer pending at most. Returns the stop function.
 */
export function startLiveScrollTimer(
  scrollTime: () => number,
  fire: () => void,
  timers: TimerHost = windowTimers,
): () => void {
  let pending: unknown = null;
  let stopped = false;
  const arm = (ms: number) => {
    if (pending !== null) timers.clearTimeout(pending);
    // A period at or below 20 minutes would fire back to back; a minute apart at least.
    pending = timers.setTimeout(tick, Math.max(60_000, ms));
  };
  const tick = () => {
    pending = null;
    if (stopped) return;
    fire();
    arm(scrollTime() - LIVE_SCROLL_LEAD_MS);
  };
  arm(scrollTime());
  return () => {
    stopped = true;
    if (pending !== null) timers.clearTimeout(pending);
    pending = null;
  };
}

export const MEMORY_REFRESH_MS = 14_400_000;

/**
 * Every 4 hours from start: when the memory optimization is on, refresh (which replaces this dashboard);
 * otherwise wait for the next mark. Returns the stop function.
 */
export function startMemoryRefreshTimer(
  active: () => boolean,
  refresh: () => void,
  timers: TimerHost = windowTimers,
): () => void {
  let pending: unknown = null;
  const tick = () => {
    pending = timers.setTimeout(tick, MEMORY_REFRESH_MS);
    if (active()) refresh();
  };
  pending = timers.setTimeout(tick, MEMORY_REFRESH_MS);
  return () => {
    if (pending !== null) timers.clearTimeout(pending);
    pending = null;
  };
}

// ---- dialogs -----------------------------------------------------------------------------------------

export const DIALOG_TITLE = "Korvane® Farnook";

export function saveQuestion(personnel: unknown): string {
  const name = typeof personnel === "string" ? personnel : "";
  return "This will overwrite screen configuration for the " + name + ". Are you sure?";
}
