// The comments view's rules: which comments it lists, in what order, and the texts around them.
export const WAITING_TITLE = "Please wait...fetching comments / highlights";
export const NO_COMMENTS = "No comments available.";

export function listedTitle(count: number): string {
  return `Scroll to Comment(s): ${count} Comments / Highlights!`;
}

/** A stored comment as the view reads it; everything came from the rig and may be missing or odd. */
export interface CommentEntry {
  key: string;
  text: string;
  color: string;
  time: Date | null;
  depth: number | null; // non-zero depth, or null: no depth phrase
}

// A comment's instant: stored as ISO text by the feed, as the local data service sent it otherwise.
function instantOf(value: unknown): Date | null {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  if (typeof value !== "string" && typeof value !== "number") return null;
  if (typeof value === "string" && value.trim() === "") return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

// Comments stored from the live feed keep the depth as `comment_depth`; downloaded ones carry
// `measured_depth`. The view shows whichever the record has, so live comments show their depth too.
function depthOf(record: Record<string, unknown>): number | null {
  const raw = record.measured_depth ?? record.comment_depth;
  if (raw === null || raw === undefined || raw === "" || typeof raw === "boolean") return null;
  const depth = Number(raw);
  return Number.isFinite(depth) && depth !== 0 ? depth : null;
}

/** The view's entries, newest first; comments without a readable time go last, in stored order. */
export function commentEntries(records: readonly Record<string, unknown>[]): CommentEntry[] {
  const entries = records.map((record, i): CommentEntry => {
    const id = record._id ?? record.id;
    return {
      key: `${typeof id === "string" || typeof id === "number" ? String(id) : ""}#${i}`,
      text: record.comment === undefined || record.comment === null ? "" : String(record.comment),
      color: typeof record.bgcolor === "string" ? record.bgcolor : "",
      time: instantOf(record.time),
      depth: depthOf(record),
    };
  });
  return entries.sort((a, b) => {
    if (!a.time || !b.time) return (a.time ? 0 : 1) - (b.time ? 0 : 1);
    return b.time.getTime() - a.time.getTime();
  });
}

/**
 * The computer's local date and time. Intl can fail where the process locale is not a valid language tag
 * (LANG=C under WebKitGTK); the ISO form is shown then rather than nothing.
 */
export function localDateTime(when: Date): string {
  try {
    return when.toLocaleString();
  } catch {
    return when.toISOString();
  }
}

/** The depth phrase after the time: "at a measured depth of 1234.5 ft", or nothing. */
export function depthPhrase(depth: number | null): string {
  return depth === null ? "" : `at a measured depth of ${depth} ft`;
}
