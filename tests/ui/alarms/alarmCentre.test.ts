import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";
import { startAlarms, useAlarmCentre, type AlarmDeps } from "../../../ui/src/alarms/alarmCentre";
import { ALARM_DEFAULTS } from "../../../ui/src/alarms/alarmStore";
import { KICK_DEFAULTS } from "../../../ui/src/alarms/kickSettingsStore";
import { createZoneIndicator, vote, ZONE_BANDS } from "../../../ui/src/alarms/zoneIndicator";
import { effectiveVoice } from "../../../ui/src/alarms/voice";

vi.spyOn(console, "log").mockImplementation(() => {});

// The dashboard's channels and the kick worker, in memory: what is posted, and a way to deliver to listeners.
function harness(settings: Record<string, unknown> = {}) {
  const channels = new Map<string, EventTarget>();
  const target = (name: string) => {
    if (!channels.has(name)) channels.set(name, new EventTarget());
    return channels.get(name)!;
  };
  const posted: { channel: string; message: unknown }[] = [];
  const heard: string[] = [];
  const worker = { onmessage: null as ((e: MessageEvent) => void) | null, sent: [] as unknown[] };
  const alarmSettings = createStore<Record<string, unknown>>(() => ({
    ...ALARM_DEFAULTS,
    alarm_is_silent: false,
    ...settings,
  }));
  const deps: AlarmDeps = {
    listen: (c) => target(c) as unknown as ReturnType<AlarmDeps["listen"]>,
    poster: (channel) => ({ postMessage: (message) => posted.push({ channel, message }) }),
    startKickMonitor: () => ({
      set onmessage(f: ((e: MessageEvent) => void) | null) {
        worker.onmessage = f;
      },
      get onmessage() {
        return worker.onmessage;
      },
      postMessage: (d: unknown) => worker.sent.push(d),
      terminate: () => {},
    }),
    speak: (text) => heard.push(`say ${text}`),
    playSound: (s) => heard.push(`sound ${s}`),
    settings: alarmSettings,
    kickSettings: createStore<Record<string, unknown>>(() => ({ ...KICK_DEFAULTS })),
    centre: useAlarmCentre,
    label: (p) => ({ hook_load: "Hookload" })[p] ?? p,
    shown: (_, v) => String(v),
    now: () => 1000,
    setTimeout: () => 0,
    clearTimeout: () => {},
  };
  const deliver = (channel: string, data: unknown) =>
    target(channel).dispatchEvent(new MessageEvent("message", { data }));
  const record = (r: Record<string, unknown>) => deliver("params_channel", { action: "well_data", data: r });
  return { deps, posted, heard, worker, alarmSettings, deliver, record };
}

beforeEach(() => useAlarmCentre.getState().reset());

describe("live limit alarms", () => {
  let stop = () => {};
  afterEach(() => stop());

  it("colours, lists and announces each excursion once, then clears it", () => {
    const h = harness({ hook_load_max_alarm: 400 });
    stop = startAlarms(h.deps);
    for (const v of [380, 412, 415, 399, 420]) h.record({ hook_load: v });
    expect(useAlarmCentre.getState().levels).toEqual({ hook_load: "high" });
    expect(h.heard).toEqual(["sound high", "say Hookload high: 412"]);
    h.record({ hook_load: 300 });
    const [entry] = useAlarmCentre.getState().entries;
    expect(useAlarmCentre.getState().levels).toEqual({});
    expect(entry).toMatchObject({
      parameter: "hook_load",
      level: "high",
      value: 412,
      limit: 400,
      clearedAt: 1000,
    });
    useAlarmCentre.getState().acknowledge(entry.id);
    expect(useAlarmCentre.getState().entries[0].acknowledged).toBe(true);
  });

  it("keeps colours and the list but says nothing while muted, and follows the mute at once", () => {
    const h = harness({ hook_load_min_alarm: 100, alarm_is_silent: true });
    stop = startAlarms(h.deps);
    h.record({ hook_load: 50 });
    expect(h.heard).toEqual([]);
    expect(useAlarmCentre.getState().levels).toEqual({ hook_load: "low" });
    expect(h.posted).toContainEqual({
      channel: "silent_alarm_channel",
      message: { action: "silent_alarm", value: true },
    });
    h.alarmSettings.setState({ alarm_is_silent: false });
    h.record({ hook_load: 300 });
    h.record({ hook_load: 60 });
    expect(h.heard).toEqual(["sound low", "say Hookload low: 60"]);
  });

  it("follows limits changed while running", () => {
    const h = harness();
    stop = startAlarms(h.deps);
    h.record({ hook_load: 500 });
    h.alarmSettings.setState({ hook_load_max_alarm: 450 });
    h.record({ hook_load: 500 });
    expect(useAlarmCentre.getState().entries).toHaveLength(1);
  });

  it("feeds the kick monitor its fields and shows its warning", () => {
    const h = harness();
    stop = startAlarms(h.deps);
    h.record({ hook_load: 1, active_pit_volume: 500, return_flow: 40, total_spm_annulus: 100, timestamp: 5 });
    expect(h.worker.sent[0]).toEqual({ action: "kick_settings", data: KICK_DEFAULTS });
    expect(h.worker.sent[1]).toMatchObject({
      data: { active_pit_volume: 500, return_flow: 40, timestamp: 5 },
    });
    expect(h.worker.sent[1]).not.toHaveProperty("data.hook_load");
    const warn = (active: boolean) =>
      h.worker.onmessage?.(
        new MessageEvent("message", {
          data: { action: "kick_warning", data: { active, pit_gain: 12, flow_rise: 11 } },
        }),
      );
    warn(true);
    expect(useAlarmCentre.getState().kick).toMatchObject({ active: true, pitGain: 12 });
    expect(h.heard).toEqual(["sound high", "say Possible kick"]);
    warn(false);
    expect(useAlarmCentre.getState().kick.active).toBe(false);
    expect(useAlarmCentre.getState().entries[0]).toMatchObject({ level: "kick", clearedAt: 1000 });
  });

  it.each([
    [{ action: "play_low_alarm_sound" }, ["sound low"]],
    [{ action: "play_high_alarm_sound" }, ["sound high"]],
    [{ action: "alarm_speak", data: { data: "Check the shakers" } }, ["say Check the shakers"]],
    [{ action: "something_else" }, []],
  ])("answers %j on alarm_socket", (message, expected) => {
    const h = harness();
    stop = startAlarms(h.deps);
    h.deliver("alarm_socket", message);
    expect(h.heard).toEqual(expected);
  });

  it("takes a voice change from voice_channel", () => {
    const h = harness();
    const setSelectedVoice = vi.fn();
    h.alarmSettings.setState({ setSelectedVoice });
    stop = startAlarms(h.deps);
    h.deliver("voice_channel", { action: "voice_change", voice: "kal" });
    expect(setSelectedVoice).toHaveBeenCalledWith("kal");
  });
});

describe("the zone indicator", () => {
  function zones() {
    const log: string[] = [];
    const timers: (() => void)[] = [];
    const z = createZoneIndicator({
      speak: (t) => log.push(`say ${t}`),
      post: (zone) => log.push(`post ${zone}`),
      setTimeout: (cb, ms) => {
        expect(ms).toBe(4000);
        timers.push(cb);
        return timers.length;
      },
      clearTimeout: () => {},
    });
    const feed = (c1c2: unknown, c1c3: unknown, c1c4: unknown) =>
      z.handle({ c1_to_c2_1: c1c2, c1_to_c3_1: c1c3, c1_to_c4_1: c1c4 });
    const runTimers = () => {
      while (timers.length) timers.shift()!();
    };
    return { z, log, feed, runTimers };
  }

  it("walks the published sequence: oil three times, nothing again, gas, then disagreement", () => {
    const { z, log, feed, runTimers } = zones();
    feed(5, 12, 18);
    expect(log).toEqual(["post Oil Zone", "say You're currently in an Oil Zone."]);
    runTimers();
    expect(log.filter((l) => l.startsWith("say"))).toHaveLength(3);
    log.length = 0;
    feed(5, 12, 18);
    expect(log).toEqual([]);
    feed(20, 50, 100);
    runTimers();
    expect(log).toEqual(["post Gas Zone", ...Array(3).fill("say You're currently in a Gas Zone.")]);
    log.length = 0;
    feed(5, 12, 18);
    runTimers();
    feed(20, 20, 100); // C1/C3 20 is in no band: its vote stays oil
    expect(log.filter((l) => l.includes("Gas"))).toEqual([]);
    expect(z.lastZone()).toBe("Oil Zone");
  });

  it("announces an unproductive zone when all three ratios leave the bands", () => {
    const { log, feed } = zones();
    feed(1.5, 90, 250);
    expect(log).toEqual(["post Unproductive Zone", "say You're currently in an Unproductive Zone."]);
  });

  it.each([
    ["on the shared edge", 10, "Gas Zone"],
    ["oil", 2, "Oil Zone"],
    ["below the oil band", 1.9, "Unproductive Zone"],
    ["above the gas band", 35.1, "Unproductive Zone"],
    ["the null marker", -999.25, null],
    ["zero", 0, null],
    ["infinite", Infinity, null],
    ["text", "12", "Gas Zone"],
    ["missing", undefined, null],
  ])("a C1/C2 %s votes %s", (_, value, expected) => {
    expect(vote(ZONE_BANDS[0], value)).toBe(expected);
  });
});

describe("the alarm voice", () => {
  const voices = [
    { name: "kal", lang: "en-US" },
    { name: "awb", lang: "en-GB" },
  ];
  it.each([
    ["the untouched default, not installed", ALARM_DEFAULTS.selectedVoice, voices, "kal"],
    [
      "the untouched default, installed",
      ALARM_DEFAULTS.selectedVoice,
      [{ name: ALARM_DEFAULTS.selectedVoice, lang: "en-US" }],
      ALARM_DEFAULTS.selectedVoice,
    ],
    ["a voice the user chose", "awb", voices, "awb"],
    ["a chosen voice since removed", "rms", voices, "rms"],
    [
      "no English voice",
      ALARM_DEFAULTS.selectedVoice,
      [{ name: "de", lang: "de-DE" }],
      ALARM_DEFAULTS.selectedVoice,
    ],
  ])("%s", (_, stored, installed, expected) => {
    expect(effectiveVoice(stored, installed)).toBe(expected);
  });
});
