// The time window the chart panels show, for what acts on "the charts' current window" (the export window's
// default range). The panels report every move with setChartWindow; until they have, the window is the last
// 13 hours.
import { DEFAULT_WINDOW_MS } from "../history/exportRules";

export interface TimeWindow {
  min: number;
  max: number;
}

let current: TimeWindow | null = null;

export function setChartWindow(min: number, max: number): void {
  if (Number.isFinite(min) && Number.isFinite(max) && min <= max) current = { min, max };
}

export function chartWindow(now: number = Date.now()): TimeWindow {
  return current ?? { min: now - DEFAULT_WINDOW_MS, max: now };
}
