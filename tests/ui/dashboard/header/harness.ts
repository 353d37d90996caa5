// Stand-ins for the live status: a fake bus, fake download workers and stores whose every setter call lands in one
// ordered log together with the emitter events, so tests can check the order of the steps for a record.
import { vi } from "vitest";
import {
  createLiveStatus,
  createLiveStatusStore,
  type LiveStatusDeps,
} from "../../../../ui/src/dashboard/liveStatusStore";
import type { BusListener, DownloadKind, DownloadWorker } from "../../../../ui/src/history/cloudDownloads";
import { createCloudDownloadStore, createCloudDownloads } from "../../../../ui/src/history/cloudDownloads";

export class FakeChannel implements BusListener {
  readonly listeners = new Set<(event: MessageEvent) => void>();

  addEventListener(_type: "message", listener: (event: MessageEvent) => void): void {
    this.listeners.add(listener);
  }

  removeEventListener(_type: "message", listener: (event: MessageEvent) => void): void {
    this.listeners.delete(listener);
  }

  deliver(data: unknown): void {
    for (const l of [...this.listeners]) l(new MessageEvent("message", { data: structuredClone(data) }));
  }
}

export class FakeDownloadWorker implements DownloadWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  posted: unknown[] = [];
  terminated = false;

  constructor(readonly kind: DownloadKind) {}

  postMessage(data: unknown): void {
    this.posted.push(data);
  }

  terminate(): void {
    this.terminated = true;
  }

  send(data: unknown): void {
    this.onmessage?.(new MessageEvent("message", { data }));
  }

  fail(message = "❌ Network response was not ok"): void {
    this.onerror?.(new ErrorEvent("error", { message }));
  }
}

export type LogEntry = [string, ...unknown[]];

/** A store stand-in: fields plus `set<Name>` setters that write the field and log the call. */
function fakeStore<S extends Record<string, unknown>, K extends string>(
  name: string,
  fields: S,
  setters: Record<K, keyof S>,
  log: LogEntry[],
  convert: Partial<Record<keyof S, (v: unknown) => unknown>> = {},
) {
  const state: Record<string, unknown> = { ...fields };
  for (const [setter, field] of Object.entries(setters) as [string, keyof S][]) {
    state[setter] = (value: unknown) => {
      log.push([`${name}.${setter}`, value]);
      state[field as string] = convert[field]?.(value) ?? value;
    };
  }
  return { getState: () => state as S & Record<K, (v: unknown) => void> };
}

export function liveStatusHarness(overrides: Partial<LiveStatusDeps> = {}) {
  const log: LogEntry[] = [];
  const channels = new Map<string, FakeChannel>();
  const channel = (name: string) => {
    let c = channels.get(name);
    if (!c) channels.set(name, (c = new FakeChannel()));
    return c;
  };
  const workers: FakeDownloadWorker[] = [];
  const liveValues = {
    getState: () => ({
      addNewPlotData: (record: unknown) => log.push(["liveValues.addNewPlotData", record]),
      setLastSampleDepth: (v: unknown) => log.push(["liveValues.setLastSampleDepth", v]),
      setNextSampleDepth: (v: unknown) => log.push(["liveValues.setNextSampleDepth", v]),
    }),
  };
  const appInfo = fakeStore(
    "appInfo",
    {
      block_position_max_cal: 120 as unknown,
      sliding__flag: false as unknown,
      cloudPlaybackAvailable: false as unknown,
      availablePlaybackDataDuration: 48 as unknown,
      app_mode: "Simulation" as unknown,
      sendDataToCloud: false as unknown,
      app_logo_base64: "OLD" as unknown,
      client_logo_base64: "OLD" as unknown,
    },
    {
      setBlockPositionMaxCal: "block_position_max_cal",
      setSlidFlag: "sliding__flag",
      setCloudPlaybackAvailable: "cloudPlaybackAvailable",
      setAppMode: "app_mode",
      setSendDataToCloud: "sendDataToCloud",
      setAppLogoBase64: "app_logo_base64",
      setClientLogoBase64: "client_logo_base64",
    },
    log,
    { block_position_max_cal: Number, cloudPlaybackAvailable: Boolean },
  );
  const wellStore = fakeStore(
    "well",
    { well_id: "demo" as unknown, active_pit_array: [] as unknown },
    { setWellID: "well_id", setStoreActivePitArray: "active_pit_array" },
    log,
  );
  const chartConfig = fakeStore(
    "chartConfig",
    { total_gas_unit: "percentage" as unknown },
    { setTotalGasUnit: "total_gas_unit" },
    log,
  );
  const pitStore = fakeStore(
    "pit",
    { is_trip_tank_2_enable: true as unknown },
    { setTripTank2Enable: "is_trip_tank_2_enable" },
    log,
  );
  const aliasStore = {
    getState: () => ({
      hole_depth_alias: "HoleDepth",
      sample_depth_alias: "Lag_Depth",
      drilled_time_alias: "Drill_Tim",
      setHoleDepthAlias: () => {},
    }),
  };
  const notify = vi.fn((text: string) => void log.push(["notify", text]));
  const setFeedConnected = vi.fn((connected: boolean) => void log.push(["setFeedConnected", connected]));
  let clock = 1_000_000;
  const status = createLiveStatusStore();
  const cloudStatus = createCloudDownloadStore();
  const startWorker = (kind: DownloadKind) => {
    const w = new FakeDownloadWorker(kind);
    workers.push(w);
    log.push(["startWorker", kind]);
    return w;
  };
  const cloud = createCloudDownloads({
    appInfo,
    startWorker,
    downloadChannel: channel("download_playback"),
    status: cloudStatus,
  });
  const deps: LiveStatusDeps = {
    endpoint: (name) => channel(name),
    liveValues,
    appInfo,
    wellStore,
    chartConfig,
    pitStore,
    aliasStore,
    emitter: { emit: (event, arg) => void log.push([`emit:${event}`, ...(arg === undefined ? [] : [arg])]) },
    setFeedConnected,
    notify,
    startWorker,
    cloud,
    status,
    now: () => clock,
    ...overrides,
  };
  const controller = createLiveStatus(deps);
  return {
    log,
    channel,
    workers,
    appInfo,
    wellStore,
    chartConfig,
    pitStore,
    status,
    cloudStatus,
    notify,
    setFeedConnected,
    controller,
    deps,
    setNow: (t: number) => {
      clock = t;
    },
    /** posts a well record on dashboard_channel as the dispatcher does */
    record: (record: Record<string, unknown>) =>
      channel("dashboard_channel").deliver({
        data: { action: "well_data", data: record },
        action: "well_data",
      }),
    action: (action: string) => channel("dashboard_channel").deliver({ data: { action }, action }),
  };
}

/** A well record with every field the live status reads. */
export const RECORD = {
  well_id: "W-9",
  measured_depth: 1234.565,
  vertical_depth: "1200.004",
  bit_depth: 1234.565,
  sample_depth: "1100.005",
  total_gas_sensor_1: 12.34,
  total_gas_sensor_2: -999.25,
  top_drive_torque: 0,
  rotary_rpm: 0,
  weight_on_bit: 12,
  flow_in_annulus: 300,
  flow_in_riser: 0,
  block_position: "60.7",
  block_height_max: 120,
  enableCloudStorage: true,
  mongo_cloud_uri: "mongodb+srv://u:p@host/db?x=1&y=2",
  active_pit_array: ["pit_1_volume", "pit_2_volume"],
  total_gas_unit: "units",
  trip_tank_2_in_use: false,
  app_mode: "Live",
  send_data_to_cloud: true,
  app_logo_base64: "NEWAPP",
  client_logo_base64: "NEWCLIENT",
  bottoms_up_time: 42,
  on_bottom_time: "12.5",
  off_bottom_time: "3.25",
  rig_activity: "7",
};
