// The window list the program pushes to the desktop page (`window.state`), and where frames go.
import { PROTOCOL_VERSION } from "../host/protocol";

export interface WindowState {
  label: string;
  title: string;
  width: number;
  height: number;
  visible: boolean;
  minimized: boolean;
  maximized: boolean;
  fullscreen: boolean;
  resizable: boolean;
  decorations: boolean;
  alwaysOnTop: boolean;
  zoom: number;
  center: boolean;
}

export const TITLE_BAR_HEIGHT = 28;
/** The strip of open windows along the bottom of the desktop page. */
export const WINDOW_STRIP_HEIGHT = 32;

/** What the desktop page may ask of a window: what its decorations and the strip of windows do. */
export type DecorationAction = "show" | "minimize" | "maximize" | "unmaximize" | "close";

/** The message a window's page posts to the desktop page while it shows dialogs (`{farnookDialogs: n}`). */
export function dialogCountOf(data: unknown): number | null {
  if (!isObject(data)) return null;
  const n = data.farnookDialogs;
  return typeof n === "number" && Number.isInteger(n) && n >= 0 ? n : null;
}
const CASCADE_START = 24;
const CASCADE_STEP = 32;
const CASCADE_SLOTS = 10;

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function readWindow(v: unknown): WindowState | null {
  if (!isObject(v) || typeof v.label !== "string" || v.label === "") return null;
  const num = (x: unknown, fallback: number) => (typeof x === "number" && Number.isFinite(x) ? x : fallback);
  const flag = (x: unknown, fallback: boolean) => (typeof x === "boolean" ? x : fallback);
  return {
    label: v.label,
    title: typeof v.title === "string" ? v.title : "",
    width: Math.max(1, num(v.width, 800)),
    height: Math.max(1, num(v.height, 600)),
    visible: flag(v.visible, true),
    minimized: flag(v.minimized, false),
    maximized: flag(v.maximized, false),
    fullscreen: flag(v.fullscreen, false),
    resizable: flag(v.resizable, true),
    decorations: flag(v.decorations, true),
    alwaysOnTop: flag(v.alwaysOnTop, false),
    zoom: num(v.zoom, 1) > 0 ? num(v.zoom, 1) : 1,
    center: flag(v.center, false),
  };
}

// The window list of a `window.state` frame, or null for any other frame (or one that is not ours).
export function parseStateFrame(text: string): WindowState[] | null {
  let frame: unknown;
  try {
    frame = JSON.parse(text);
  } catch {
    return null;
  }
  if (
    !isObject(frame) ||
    frame.v !== PROTOCOL_VERSION ||
    frame.event !== "window.state" ||
    !isObject(frame.payload)
  )
    return null;
  const list = frame.payload.windows;
  if (!Array.isArray(list)) return null;
  return list.map(readWindow).filter((w): w is WindowState => w !== null);
}

export interface Point {
  left: number;
  top: number;
}

// Where a frame opens: centred in the viewport, or the next step of a cascade from the top left.
export function initialPosition(
  w: WindowState,
  cascadeIndex: number,
  viewport: { width: number; height: number },
): Point {
  if (w.center) {
    return {
      left: Math.max(0, Math.round((viewport.width - w.width) / 2)),
      top: Math.max(0, Math.round((viewport.height - w.height - (w.decorations ? TITLE_BAR_HEIGHT : 0)) / 2)),
    };
  }
  const step = CASCADE_START + CASCADE_STEP * (cascadeIndex % CASCADE_SLOTS);
  return { left: step, top: step };
}

export function frameUrl(label: string, token: string): string {
  return `/index.html?label=${encodeURIComponent(label)}&token=${encodeURIComponent(token)}`;
}

/** A request of the desktop page (no id: it waits for no answer; the next `window.state` shows the result). */
export function decorationFrame(label: string, action: DecorationAction): string {
  return JSON.stringify({ v: PROTOCOL_VERSION, op: "window.op", label, action });
}

export function bridgeUrl(host: string, token: string): string {
  return `ws://${host}/bridge?label=&role=desktop&token=${encodeURIComponent(token)}`;
}
