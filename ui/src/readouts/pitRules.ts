// The pit and trip tank gauges: which tanks are drawn, their scales, and the fill of a tank drawing.
import { asNumber } from "./cardRules";

export interface PitTank {
  /** the record field of the volume, also the name capacity messages use */
  field: string;
  /** the pit store's capacity field; null for the fixed 0 … 1000 scale */
  capacityField: string | null;
  /** the pit store's on/off switch; null when always shown */
  enableField: string | null;
}

export const PIT_TANKS: readonly PitTank[] = [
  { field: "active_pit_volume", capacityField: null, enableField: null },
  ...[1, 2, 3].map((n) => ({
    field: `pit_${n}_volume`,
    capacityField: `pit_${n}_capacity`,
    enableField: `is_pit_${n}_enable`,
  })),
  ...[1, 2].map((n) => ({
    field: `trip_tank_${n}_volume`,
    capacityField: `trip_tank_${n}_capacity`,
    enableField: `is_trip_tank_${n}_enable`,
  })),
];

export const ACTIVE_PIT_MAX = 1000;
/** Below this volume the fill turns red, whatever the tank's size. */
export const LOW_VOLUME = 50;
export const FILL_COLOR = "#9B7653";
export const LOW_COLOR = "red";

// The tank drawing: a 30 × 100 base at (30, 25), filled from the bottom.
export const TANK = { x: 30, y: 25, width: 30, height: 100 } as const;

export interface TankFill {
  /** height of the fill in drawing units */
  height: number;
  /** top of the fill */
  y: number;
  color: string;
}

/** The fill of a tank for a received volume on the scale min … max; null (no record yet) leaves it empty. */
export function tankFill(volume: unknown, max: number, min = 0): TankFill {
  if (volume === null) return { height: 0, y: TANK.y + TANK.height, color: FILL_COLOR };
  const v = asNumber(volume);
  const held = Math.min(max, Math.max(min, v));
  let height = (TANK.height / (max - min)) * (held - min);
  if (!Number.isFinite(height)) height = 0;
  return { height, y: TANK.y + (TANK.height - height), color: v < LOW_VOLUME ? LOW_COLOR : FILL_COLOR };
}

/** The readout under a tank: the volume as a number, a space and "bbl" (0 before the first record). */
export function tankReadout(volume: unknown): string {
  return `${volume === null ? 0 : asNumber(volume)} bbl`;
}

/** Reads a "pit_status_value" message: the tank's field and its new scale maximum, or null. */
export function capacityChange(message: unknown): { pit: string; max: number } | null {
  if (typeof message !== "object" || message === null) return null;
  const m = message as Record<string, unknown>;
  if (m.action !== "pit_status_value" || typeof m.pit !== "string") return null;
  const max = asNumber(m.new_max);
  // A maximum that is no positive number would leave the tank without a scale.
  if (!Number.isFinite(max) || max <= 0) return null;
  return { pit: m.pit, max };
}
