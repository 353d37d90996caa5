// The dashboard's live alarms: the alarm state of every watched parameter (high or low, for the readouts'
// colours), the session's alarm list, the kick warning, and `startAlarms`, which runs the zone indicator, the
// limit checks, the kick monitor worker and the "alarm_socket" requests while the dashboard is open.
// Dependencies come in one object, as for the dispatcher, so tests need no window.
import { create } from "zustand";
import { firstEndpoint, secondEndpoint, startWorker } from "../host";
import { useAliasStore } from "../readouts/aliasStore";
import { useLiveValuesStore } from "../history/liveValuesStore";
import { readout } from "../charts/units";
import { useAlarmStore } from "./alarmStore";
import { alarmUnitEntry } from "./alarmTable";
import { checkRecord, enabledLimits, type AlarmLevel, type Limit } from "./limitWatch";
import { kickSettingsOf, useKickSettingsStore } from "./kickSettingsStore";
import { createZoneIndicator } from "./zoneIndicator";
import { playAlarmSound, speakAlert, type AlarmSound } from "./voice";

export interface AlarmEntry {
  id: number;
  /** when it started (ms since 1970) */
  time: number;
  parameter: string;
  /** the parameter's alias when it started */
  label: string;
  level: AlarmLevel | "kick";
  value: number;
  /** the limit it passed (for a kick, the pit gain threshold) */
  limit: number;
  clearedAt: number | null;
  acknowledged: boolean;
  /** the unit system the value and limit were written in */
  text: string;
}

export interface KickState {
  active: boolean;
  since: number | null;
  pitGain: number;
  flowRise: number;
}

export interface AlarmCentreState {
  /** record field → level, only for parameters in an excursion */
  levels: Readonly<Record<string, AlarmLevel>>;
  entries: readonly AlarmEntry[];
  kick: KickState;
  acknowledge(id: number): void;
  acknowledgeAll(): void;
  reset(): void;
}

const NO_KICK: KickState = { active: false, since: null, pitGain: 0, flowRise: 0 };

export const useAlarmCentre = create<AlarmCentreState>()((set) => ({
  levels: {},
  entries: [],
  kick: NO_KICK,
  acknowledge: (id) =>
    set((s) => ({ entries: s.entries.map((e) => (e.id === id ? { ...e, acknowledged: true } : e)) })),
  acknowledgeAll: () => set((s) => ({ entries: s.entries.map((e) => ({ ...e, acknowledged: true })) })),
  reset: () => set({ levels: {}, entries: [], kick: NO_KICK }),
}));

/** The alarm level of one record field (one selector per readout, so a record re-renders only what changed). */
export function useAlarmLevel(field: string): AlarmLevel | undefined {
  return useAlarmCentre((s) => s.levels[field]);
}

export const KICK_SPEECH = "Possible kick";

// ---- the runtime --------------------------------------------------------------------------------------------

interface Endpoint {
  postMessage(message: unknown): void;
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
  removeEventListener(type: "message", listener: (event: MessageEvent) => void): void;
}

interface WorkerLike {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(data: unknown): void;
  terminate(): void;
}

interface StoreLike<S> {
  getState(): S;
  subscribe(listener: (state: S) => void): () => void;
}

export interface AlarmDeps {
  /** a listening endpoint of this window */
  listen(channel: string): Endpoint;
  /** the posting endpoint of this window */
  poster(channel: string): { postMessage(message: unknown): void };
  startKickMonitor(): WorkerLike;
  speak(text: string): void;
  playSound(sound: AlarmSound): void;
  settings: StoreLike<Record<string, unknown>> & { persist?: { rehydrate(): unknown } };
  kickSettings: StoreLike<Record<string, unknown>> & { persist?: { rehydrate(): unknown } };
  centre: { getState(): AlarmCentreState; setState(partial: Partial<AlarmCentreState>): void };
  /** the alias of an alarm parameter */
  label(parameter: string): string;
  /** a value as the current unit system shows it */
  shown(parameter: string, value: number): string;
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

// What the kick monitor reads of a record: sent alone, so the worker's share of the bridge stays small.
const KICK_FIELDS = [
  "well_id",
  "timestamp",
  "measured_depth",
  "active_pit_volume",
  "total_gas_sensor_1",
  "methane_1",
  "return_flow",
  "total_spm_annulus",
];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The spoken sentence of a limit excursion: "Hookload high: 412". */
export function excursionSpeech(label: string, level: AlarmLevel, value: string): string {
  return `${label} ${level}: ${value}`;
}

/** Runs the dashboard's alarms; the returned function ends them. */
export function startAlarms(deps: AlarmDeps = windowAlarmDeps()): () => void {
  const silent = () => deps.settings.getState().alarm_is_silent === true;
  let nextId = 1;
  const levels = new Map<string, AlarmLevel>();
  let limits: Limit[] = enabledLimits(deps.settings.getState());
  const stopLimits = deps.settings.subscribe((state) => {
    limits = enabledLimits(state);
  });

  const zone = createZoneIndicator({
    speak: deps.speak,
    post: (z) => deps.poster("zone_channel").postMessage({ action: "zone_indicator", value: z }),
    setTimeout: deps.setTimeout,
    clearTimeout: deps.clearTimeout,
  });

  const kickMonitor = deps.startKickMonitor();
  const sendKickSettings = () =>
    kickMonitor.postMessage({ action: "kick_settings", data: kickSettingsOf(deps.kickSettings.getState()) });
  sendKickSettings();
  const stopKickSettings = deps.kickSettings.subscribe(sendKickSettings);

  const announce = (sound: AlarmSound, text: string) => {
    if (silent()) return;
    deps.playSound(sound);
    deps.speak(text);
  };

  const onRecord = (record: Record<string, unknown>) => {
    kickMonitor.postMessage({ data: Object.fromEntries(KICK_FIELDS.map((f) => [f, record[f]])) });
    const events = checkRecord(record, limits, levels);
    if (events.length === 0) return;
    const now = deps.now();
    let entries = [...deps.centre.getState().entries];
    for (const e of events) {
      if (e.kind === "cleared") {
        entries = entries.map((a) =>
          a.parameter === e.parameter && a.level === e.level && a.clearedAt === null
            ? { ...a, clearedAt: now }
            : a,
        );
        continue;
      }
      const label = deps.label(e.parameter);
      const shownValue = deps.shown(e.parameter, e.value);
      entries.push({
        id: nextId++,
        time: now,
        parameter: e.parameter,
        label,
        level: e.level,
        value: e.value,
        limit: e.limit,
        clearedAt: null,
        acknowledged: false,
        text: `${shownValue} (limit ${deps.shown(e.parameter, e.limit)})`,
      });
      announce(e.level, excursionSpeech(label, e.level, shownValue));
    }
    deps.centre.setState({ levels: Object.fromEntries(levels), entries });
  };

  kickMonitor.onmessage = (event) => {
    const message = event.data as { action?: unknown; data?: unknown };
    if (message?.action !== "kick_warning" || !isRecord(message.data)) return;
    const d = message.data;
    const now = deps.now();
    const pitGain = Number(d.pit_gain);
    const flowRise = Number(d.flow_rise);
    let entries = [...deps.centre.getState().entries];
    if (d.active === true) {
      entries.push({
        id: nextId++,
        time: now,
        parameter: "kick",
        label: KICK_SPEECH,
        level: "kick",
        value: pitGain,
        limit: Number(deps.kickSettings.getState().kick_pit_gain),
        clearedAt: null,
        acknowledged: false,
        text: `pit gain ${pitGain.toFixed(1)} bbl, return flow +${flowRise.toFixed(1)} %`,
      });
      deps.centre.setState({ entries, kick: { active: true, since: now, pitGain, flowRise } });
      announce("high", KICK_SPEECH);
    } else {
      entries = entries.map((a) =>
        a.level === "kick" && a.clearedAt === null ? { ...a, clearedAt: now } : a,
      );
      deps.centre.setState({ entries, kick: NO_KICK });
    }
  };

  const onParams = (event: MessageEvent) => {
    const m = event.data as { action?: unknown; data?: unknown };
    if (m?.action === "well_data" && isRecord(m.data)) onRecord(m.data);
  };

  const onChrom = (event: MessageEvent) => {
    const m = event.data as { data?: unknown };
    if (isRecord(m?.data)) zone.handle(m.data);
  };

  const onAlarmSocket = (event: MessageEvent) => {
    const m = event.data as { action?: unknown; data?: { data?: unknown } };
    console.log("ALARMS got from webworker: ", m);
    switch (m?.action) {
      case "play_low_alarm_sound":
        deps.playSound("low");
        break;
      case "play_high_alarm_sound":
        deps.playSound("high");
        break;
      case "alarm_speak":
        if (m.data?.data !== undefined) deps.speak(String(m.data.data));
        break;
      case "alarm_settings_changed":
        // Another window (the "Alarm limits" window) saved the settings: read them again.
        void deps.settings.persist?.rehydrate();
        void deps.kickSettings.persist?.rehydrate();
        break;
      default:
        break;
    }
  };

  const onVoice = (event: MessageEvent) => {
    const m = event.data as { action?: unknown; voice?: unknown };
    if (m?.action !== "voice_change" || m.voice === undefined) return;
    const set = deps.settings.getState().setSelectedVoice;
    if (typeof set === "function") (set as (v: unknown) => void)(m.voice);
  };

  const listeners: [string, (event: MessageEvent) => void][] = [
    ["params_channel", onParams],
    ["chrom_socket", onChrom],
    ["alarm_socket", onAlarmSocket],
    ["voice_channel", onVoice],
  ];
  for (const [channel, listener] of listeners) deps.listen(channel).addEventListener("message", listener);
  deps.poster("silent_alarm_channel").postMessage({ action: "silent_alarm", value: silent() });

  return () => {
    for (const [channel, listener] of listeners)
      deps.listen(channel).removeEventListener("message", listener);
    stopLimits();
    stopKickSettings();
    zone.stop();
    kickMonitor.terminate();
  };
}

/** The dashboard window's own endpoints, stores, worker, voice and sounds. */
export function windowAlarmDeps(): AlarmDeps {
  return {
    listen: (channel) => secondEndpoint(channel) as unknown as Endpoint,
    poster: firstEndpoint,
    startKickMonitor: () => startWorker("kick_monitor"),
    speak: (text) => speakAlert(text),
    playSound: playAlarmSound,
    settings: useAlarmStore as unknown as AlarmDeps["settings"],
    kickSettings: useKickSettingsStore as unknown as AlarmDeps["kickSettings"],
    centre: useAlarmCentre,
    label: (parameter) => {
      const stored = (useAliasStore.getState() as unknown as Record<string, unknown>)[`${parameter}_alias`];
      return stored === undefined || stored === null || stored === "" ? parameter : String(stored);
    },
    shown: (parameter, value) =>
      String(readout(value, alarmUnitEntry(parameter), useLiveValuesStore.getState().current_unit).value),
    now: () => Date.now(),
    setTimeout: (callback, ms) => setTimeout(callback, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}
