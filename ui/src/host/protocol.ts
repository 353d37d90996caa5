// Frames of the page <-> process protocol (docs/bridge.md).
export const PROTOCOL_VERSION = 2;

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

export interface RequestFrame {
  v: typeof PROTOCOL_VERSION;
  id?: number;
  op: string;
  [member: string]: unknown;
}

export type IncomingFrame =
  | { kind: "reply"; id: number; ok: unknown }
  | { kind: "error"; id: number; error: string }
  | { kind: "event"; event: string; payload: unknown };

// Reads one frame from the process; null for anything this page cannot use.
export function parseIncoming(text: string): IncomingFrame | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const frame = value as Record<string, unknown>;
  if (frame.v !== PROTOCOL_VERSION) return null;
  if (typeof frame.event === "string") return { kind: "event", event: frame.event, payload: frame.payload };
  if (typeof frame.id !== "number" || !Number.isInteger(frame.id)) return null;
  if (typeof frame.error === "string") return { kind: "error", id: frame.id, error: frame.error };
  if ("ok" in frame) return { kind: "reply", id: frame.id, ok: frame.ok };
  return null;
}
