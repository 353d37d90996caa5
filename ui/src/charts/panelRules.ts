// The rules of the time-log chart panels that do not depend on drawing: time windows and their moves, the
// selector order, refused duplicate selections, the live redraw counter, comment lines and the diff text.

export const MINUTE = 60_000;
/** Step of the navigation arrows and of the time axis's labelled ticks. */
export const TEN_MINUTES = 10 * MINUTE;

/** A time window in ms since 1970, earliest first. */
export interface TimeWindow {
  min: number;
  max: number;
}

// Every move of the window names its start and length relative to a time (now, a chosen date, a comment).
export type WindowMove =
  | { kind: "start" } // creation and the first live record: now .. now + 780 min
  | { kind: "live" } // "Now (Live)": now - 20 min .. now + 780 min
  | { kind: "liveScroll" } // the live-scroll timer: now - 20 min .. now + 740 min
  | { kind: "shift"; ms: number } // earlier (negative) or later (positive) by the amount
  | { kind: "goToDateTime"; time: number } // time .. time + 780 min
  | { kind: "goToComment"; time: number }; // time - 5 min .. time + 785 min

export function movedWindow(current: TimeWindow, move: WindowMove, now: number): TimeWindow {
  switch (move.kind) {
    case "start":
      return { min: now, max: now + 780 * MINUTE };
    case "live":
      return { min: now - 20 * MINUTE, max: now + 780 * MINUTE };
    case "liveScroll":
      return { min: now - 20 * MINUTE, max: now + 740 * MINUTE };
    case "shift":
      return { min: current.min + move.ms, max: current.max + move.ms };
    case "goToDateTime":
      return { min: move.time, max: move.time + 780 * MINUTE };
    case "goToComment":
      return { min: move.time - 5 * MINUTE, max: move.time + 785 * MINUTE };
  }
}

/** A time in ms from a message's date (a Date, ms, or a date text); null when it is no date. */
export function timeOf(value: unknown): number | null {
  let t: number;
  if (value instanceof Date) t = value.getTime();
  else if (typeof value === "number") t = value;
  else if (typeof value === "string" && value.trim() !== "") t = Date.parse(value);
  else return null;
  return Number.isFinite(t) ? t : null;
}

/**
 * Selector options in display order: by the upper-cased label in character-code order, ties by the label as
 * written, then by the key.
 */
export function sortSelectorOptions<T extends { value: string; label: string }>(options: readonly T[]): T[] {
  const byCode = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  return [...options].sort(
    (a, b) =>
      byCode(a.label.toUpperCase(), b.label.toUpperCase()) ||
      byCode(a.label, b.label) ||
      byCode(a.value, b.value),
  );
}

/**
 * The selection a slot keeps after the user picks `picked` in slot `slot`: a parameter already shown by another
 * slot of the same panel is refused and the slot goes back to what it showed when it got focus.
 */
export function acceptedSelection(
  selections: readonly string[],
  slot: number,
  picked: string,
  shownAtFocus: string,
): { selection: string; refused: boolean } {
  const taken = selections.some((key, i) => i !== slot && key === picked);
  return taken ? { selection: shownAtFocus, refused: true } : { selection: picked, refused: false };
}

/** The parameter keys to draw: every non-empty selection, once. */
export function visibleKeys(selections: readonly string[]): string[] {
  return [...new Set(selections.filter((key) => key !== ""))];
}

/**
 * Each panel's live counter: every sixth record redraws the whole chart, the other five only the series. A
 * record with the counter at 5 or more redraws the chart and resets it; any other adds one.
 */
export function liveRedraw(counter: number): { redraw: "chart" | "series"; counter: number } {
  return counter >= 5 ? { redraw: "chart", counter: 0 } : { redraw: "series", counter: counter + 1 };
}

/**
 * The lines of a comment label: a text with a comma is split at every ",", "?", "!" and ";"; otherwise one with
 * a period at every ".", "?", "!" and ";"; empty pieces are dropped.
 */
export function commentLines(text: string): string[] {
  const split = (pattern: RegExp) => text.split(pattern).filter((piece) => piece !== "");
  if (text.includes(",")) return split(/[,?!;]/);
  if (text.includes(".")) return split(/[.?!;]/);
  return text === "" ? [] : [text];
}

export interface DiffValue {
  name: string;
  value: number;
}

/** The diff dialog's text: one line per series, eight blanks, 'name' : "second minus first". */
export function diffText(first: readonly DiffValue[], second: readonly DiffValue[]): string {
  return second
    .map((b) => {
      const a = first.find((f) => f.name === b.name);
      const difference = a === undefined ? Number.NaN : b.value - a.value;
      return `        '${b.name}' : "${difference}"`;
    })
    .join("\n");
}

export const diffTitle = (panel: number) => `Korvane® Diff - Chart ${panel}`;

/** A value-axis range from the two inputs: integers, the maximum above the minimum. */
export function axisTicks(max: number): { tick: number; minor: number } {
  return { tick: max / 5, minor: max / 25 };
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/**
 * The label of a time-axis tick in local time, by the largest unit the tick falls on: a day "%e. %b", an hour
 * "%H:%M", else the minute form "%e-%m-%y" above "%l:%M %p" (two lines).
 */
export function tickLabel(time: number): string[] {
  const d = new Date(time);
  const hours = d.getHours();
  const minutes = d.getMinutes();
  if (hours === 0 && minutes === 0 && d.getSeconds() === 0) {
    const month = d.toLocaleString("en-US", { month: "short" });
    return [`${String(d.getDate()).padStart(2, " ")}. ${month}`];
  }
  if (minutes === 0 && d.getSeconds() === 0) return [`${pad2(hours)}:${pad2(minutes)}`];
  const hour12 = hours % 12 === 0 ? 12 : hours % 12;
  return [
    `${String(d.getDate()).padStart(2, " ")}-${pad2(d.getMonth() + 1)}-${pad2(d.getFullYear() % 100)}`,
    `${String(hour12).padStart(2, " ")}:${pad2(minutes)} ${hours < 12 ? "AM" : "PM"}`,
  ];
}

/** The inspect tooltip's first line: "%Y-%m-%d %H:%M:%S" in local time. */
export function tooltipTime(time: number): string {
  const d = new Date(time);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ${pad2(d.getHours())}:${pad2(
    d.getMinutes(),
  )}:${pad2(d.getSeconds())}`;
}

/** Multiples of `step` from the first at or after `from` up to `to`, in local time for steps of whole minutes. */
export function ticksBetween(from: number, to: number, step: number): number[] {
  // Local-time alignment: a 10-minute tick falls on :00, :10 ... of the computer's clock.
  const offset = new Date(from).getTimezoneOffset() * MINUTE;
  const first = Math.ceil((from - offset) / step) * step + offset;
  const out: number[] = [];
  for (let t = first; t <= to; t += step) out.push(t);
  return out;
}

/** The text of a depth-marker label: the depth, a no-break space, a blank, "ft", four no-break spaces. */
export const depthMarkerText = (depth: number) => `${depth}\u00a0 ft\u00a0\u00a0\u00a0\u00a0`;
