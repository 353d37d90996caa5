// The time window the chart panels show, for what acts on "the charts' current window" (the export window's
// default range). The panels give a source of their window while they are shown; without one, the window is
// the last 13 hours.
import { DEFAULT_WINDOW_MS } from "../history/exportRules";

export interface TimeWindow {
  min: number;
  max: number;
}

let source: (() => TimeWindow) | null = null;

/** Sets where the charts' window is read; returns what withdraws it. */
export function provideChartWindow(read: () => TimeWindow): () => void {
  source = read;
  return () => {
    if (source === read) source = null;
  };
}

export function chartWindow(now: number = Date.now()): TimeWindow {
  const shown = source?.();
  if (shown && Number.isFinite(shown.min) && Number.isFinite(shown.max) && shown.min <= shown.max)
    return shown;
  return { min: now - DEFAULT_WINDOW_MS, max: now };
}
