// Thresholds of the kick warning (the rule runs in the native kick monitor, src/alarms/kick_rule.h), kept
// with the other alarm settings and edited in the "Alarm limits" window.
import { createPersistedStore, type Setter } from "../frame/persistedStore";

export const KICK_STORAGE_KEY = "kick-warning-storage";

export const KICK_DEFAULTS = {
  /** the span the rises are measured over, s */
  kick_window_seconds: 300,
  /** active pit volume gain, in the received unit (bbl) */
  kick_pit_gain: 10,
  /** return flow rise, in the received unit (% of full flow) */
  kick_flow_rise: 10,
  /** how much the pump rate may vary and still be steady, % */
  kick_pump_tolerance: 5,
};

export type KickSettings = typeof KICK_DEFAULTS;

export const KICK_FIELDS: readonly { field: keyof KickSettings; label: string; unit: string }[] = [
  { field: "kick_window_seconds", label: "Window", unit: "s" },
  { field: "kick_pit_gain", label: "Active pit gain", unit: "bbl" },
  { field: "kick_flow_rise", label: "Return flow rise", unit: "%" },
  { field: "kick_pump_tolerance", label: "Pump rate steady within", unit: "%" },
];

export const useKickSettingsStore = createPersistedStore({
  name: KICK_STORAGE_KEY,
  defaults: KICK_DEFAULTS,
  setters: {
    setKickWindowSeconds: "kick_window_seconds",
    setKickPitGain: "kick_pit_gain",
    setKickFlowRise: "kick_flow_rise",
    setKickPumpTolerance: "kick_pump_tolerance",
  },
});

export function kickSettingsOf(state: Readonly<Record<string, unknown>>): KickSettings {
  return Object.fromEntries(Object.keys(KICK_DEFAULTS).map((k) => [k, Number(state[k])])) as KickSettings;
}

export type KickSettingsState = KickSettings & Record<string, Setter>;
