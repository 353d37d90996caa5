// The dashboard's live header and status: the readout values of the header, the readout strip, the
// bottom bar and the block position gauge, and `attachLiveStatus`, which follows "dashboard_channel" (Algorithms 1
// to 3) and "alias_comms_channel". Dependencies come in one object, as for the dispatcher, so tests need no window.
import { create } from "zustand";
import type { StoreApi, UseBoundStore } from "zustand";
import {
  BLOCK_GAUGE_START_PERCENTAGE,
  CONNECTED_LOG,
  DISCONNECTED_LOG,
  DISCONNECTED_NOTICE,
  NoticeGate,
  SAMPLE_INTERVAL,
  blockGaugeUpdate,
  headerDepth,
  isOnBottom,
  motionIndicators,
  rigActivityName,
  verticalDepth,
} from "./liveStatus";
import {
  createCloudDownloads,
  type BusListener,
  type CloudDownloads,
  type DownloadKind,
  type DownloadWorker,
} from "../history/cloudDownloads";
import { useLiveValuesStore } from "../history/liveValuesStore";
import { useAppInfoStore } from "../frame/appInfoStore";
import { useWellStore } from "../frame/wellStore";
import { useAliasStore } from "../readouts/aliasStore";
import { ALIAS_CHANGE_NAMES } from "../readouts/cardRules";
import { usePitStore } from "../readouts/pitStore";
import { useChartConfigStore } from "../charts/chartConfigStore";
import { dashboardEmitter } from "./dashboardEmitter";
import { windowFeedDispatcher } from "../feed/windowFeed";
import { secondEndpoint, startWorker } from "../host";
import { showToast } from "./header/toastStore";

export interface LiveStatusValues {
  /** header depths, rounded to two decimals (not-a-number when the record had none; TVD then 0) */
  measured_depth: number;
  vertical_depth: number;
  bit_depth: number;
  sample_depth: number;
  /** the two total gas readings as received */
  total_gas_sensor_1: unknown;
  total_gas_sensor_2: unknown;
  onBottom: boolean;
  rotating: boolean;
  sliding: boolean;
  circulating: boolean;
  bottoms_up_time: unknown;
  on_bottom_time: unknown;
  off_bottom_time: unknown;
  /** the record's code and its name ("" when none) */
  rig_activity_code: unknown;
  rig_activity: string;
  /** the integer on the gauge's thumb and the gauge's percentage */
  blockThumb: number;
  blockPercentage: number;
  /** time of the last record (ms since 1970), null before the first */
  lastUpdate: number | null;
  /** the record's `active_pit_array`, for the ◉ marks */
  activePitArray: unknown[];
  /** labels by parameter (the alias key without "_alias"), read at open and changed by "alias_change" */
  labels: Record<string, string>;
  /** other dashboard state the records carry */
  app_mode: unknown;
  send_data_to_cloud: unknown;
  cpu_usage: unknown;
  percentage_drilled: unknown;
  /** the number of well records handled since the dashboard opened */
  records: number;
}

export interface LiveStatusActions {
  /** Back to the start state (labels kept). */
  reset(): void;
  /** The gauge back to its start value (the dashboard does this 5 s after it starts). */
  resetBlockGauge(): void;
  setLabel(parameter: string, label: string): void;
}

export type LiveStatusState = LiveStatusValues & LiveStatusActions;

export const LIVE_STATUS_INITIAL: Omit<LiveStatusValues, "labels"> = {
  measured_depth: 0,
  vertical_depth: 0,
  bit_depth: 0,
  sample_depth: 0,
  total_gas_sensor_1: 0,
  total_gas_sensor_2: 0,
  onBottom: false,
  rotating: false,
  sliding: false,
  circulating: false,
  bottoms_up_time: 0,
  on_bottom_time: 0,
  off_bottom_time: 0,
  rig_activity_code: 0,
  rig_activity: "",
  blockThumb: 0,
  blockPercentage: BLOCK_GAUGE_START_PERCENTAGE,
  lastUpdate: null,
  activePitArray: [],
  app_mode: undefined,
  send_data_to_cloud: undefined,
  cpu_usage: undefined,
  percentage_drilled: undefined,
  records: 0,
};

export type LiveStatusStore = UseBoundStore<StoreApi<LiveStatusState>>;

export function createLiveStatusStore(): LiveStatusStore {
  return create<LiveStatusState>()((set) => ({
    ...LIVE_STATUS_INITIAL,
    labels: {},
    reset: () => set({ ...LIVE_STATUS_INITIAL }),
    resetBlockGauge: () => set({ blockThumb: 0, blockPercentage: BLOCK_GAUGE_START_PERCENTAGE }),
    setLabel: (parameter, label) => set((s) => ({ labels: { ...s.labels, [parameter]: label } })),
  }));
}

/** The window's live status (not persisted: every dashboard starts from zeros). */
export const useLiveStatusStore = createLiveStatusStore();

/** A label for display: the stored label, or "" when it has none. */
export function labelOf(labels: Record<string, string>, parameter: string): string {
  return labels[parameter] ?? "";
}

// ---- Dependencies ----

interface StoreLike<S> {
  getState(): S;
}

type Set1 = (value: unknown) => void;

export interface LiveStatusDeps {
  /** the listening (second) endpoint of a bus channel of this window */
  endpoint(channel: "dashboard_channel" | "alias_comms_channel" | "download_playback"): BusListener;
  liveValues: StoreLike<{
    addNewPlotData(record: unknown): void;
    setLastSampleDepth: Set1;
    setNextSampleDepth: Set1;
  }>;
  appInfo: StoreLike<{
    block_position_max_cal: unknown;
    sliding__flag: unknown;
    cloudPlaybackAvailable: unknown;
    availablePlaybackDataDuration: unknown;
    app_mode: unknown;
    sendDataToCloud: unknown;
    app_logo_base64: unknown;
    client_logo_base64: unknown;
    setBlockPositionMaxCal: Set1;
    setSlidFlag: Set1;
    setCloudPlaybackAvailable: Set1;
    setAppMode: Set1;
    setSendDataToCloud: Set1;
    setAppLogoBase64: Set1;
    setClientLogoBase64: Set1;
  }>;
  wellStore: StoreLike<{
    well_id: unknown;
    active_pit_array: unknown;
    setWellID: Set1;
    setStoreActivePitArray: Set1;
  }>;
  chartConfig: StoreLike<{ total_gas_unit: unknown; setTotalGasUnit: Set1 }>;
  pitStore: StoreLike<Record<string, unknown>>;
  aliasStore: StoreLike<Record<string, unknown>>;
  emitter: { emit(event: string, arg?: unknown): void };
  /** the dispatcher's connected flag (`FeedDispatcher.setConnected`) */
  setFeedConnected(connected: boolean): void;
  /** the in-window danger notice, bottom centre */
  notify(text: string): void;
  startWorker(kind: DownloadKind): DownloadWorker;
  /** defaults to a CloudDownloads over `startWorker` and the "download_playback" endpoint */
  cloud?: CloudDownloads;
  status?: LiveStatusStore;
  now?: () => number;
}

const LOG = "[dashboard]";

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Labels of every alias field of the alias store, by parameter. */
export function labelsFromAliasStore(aliases: Record<string, unknown>): Record<string, string> {
  const labels: Record<string, string> = {};
  for (const [key, value] of Object.entries(aliases)) {
    if (!key.endsWith("_alias") || typeof value === "function") continue;
    labels[key.slice(0, -"_alias".length)] = value === undefined || value === null ? "" : String(value);
  }
  return labels;
}

export interface LiveStatusController {
  /** The steps for one record (exposed for tests and benchmarks). */
  handleWellRecord(record: Record<string, unknown>): void;
  handleMessage(message: unknown): void;
  cloud: CloudDownloads;
  /** Reads the labels from the alias store and starts listening. */
  attach(): void;
  /** Stops listening and ends the download workers. */
  detach(): void;
}

/** Builds the handlers without listening (tests); `attachLiveStatus` is what the dashboard calls. */
export function createLiveStatus(deps: LiveStatusDeps): LiveStatusController {
  const status = deps.status ?? useLiveStatusStore;
  const now = deps.now ?? Date.now;
  const cloud =
    deps.cloud ??
    createCloudDownloads({
      appInfo: deps.appInfo,
      startWorker: deps.startWorker,
      downloadChannel: deps.endpoint("download_playback"),
    });
  const gate = new NoticeGate();
  let first = true;

  function handleWellRecord(record: Record<string, unknown>): void {
    const appInfo = deps.appInfo;
    const well = deps.wellStore;
    // 1. mirror and record
    deps.liveValues.getState().addNewPlotData(record);
    // 2. last update
    const next: Partial<LiveStatusValues> = { lastUpdate: now(), records: status.getState().records + 1 };
    // 3. the first record re-centres every chart
    if (first) {
      first = false;
      deps.emitter.emit("correct_extremes_plot");
    }
    // 4. calibration height and well id (a field the record lacks keeps the stored value)
    if (present(record.block_height_max)) {
      appInfo.getState().setBlockPositionMaxCal(record.block_height_max);
    }
    if (present(record.well_id) && String(well.getState().well_id) !== String(record.well_id)) {
      well.getState().setWellID(record.well_id);
    }
    // 5. rotation, sliding, circulation
    const motion = motionIndicators(record);
    Object.assign(next, motion);
    if (appInfo.getState().sliding__flag !== motion.sliding) appInfo.getState().setSlidFlag(motion.sliding);
    // 6, 7. cloud playback and the downloads
    try {
      cloud.handleRecord(record);
    } catch (error) {
      console.error(`${LOG} - cloud downloads:`, error);
    }
    // 8. active pits, total gas unit, trip tank 2, app mode, send-to-cloud
    const pits = Array.isArray(record.active_pit_array) ? record.active_pit_array : [];
    if (JSON.stringify(well.getState().active_pit_array) !== JSON.stringify(pits)) {
      well.getState().setStoreActivePitArray(pits);
    }
    next.activePitArray = pits;
    const chart = deps.chartConfig.getState();
    if (present(record.total_gas_unit) && chart.total_gas_unit !== record.total_gas_unit) {
      chart.setTotalGasUnit(record.total_gas_unit);
    }
    const tripTank2 = Boolean(record.trip_tank_2_in_use);
    const pit = deps.pitStore.getState();
    if (pit.is_trip_tank_2_enable !== tripTank2) (pit.setTripTank2Enable as Set1)(tripTank2);
    if (present(record.app_mode)) appInfo.getState().setAppMode(record.app_mode);
    next.app_mode = record.app_mode;
    const toCloud = Boolean(record.send_data_to_cloud);
    if (appInfo.getState().sendDataToCloud !== toCloud) appInfo.getState().setSendDataToCloud(toCloud);
    next.send_data_to_cloud = record.send_data_to_cloud;
    next.cpu_usage = record.cpu_usage;
    next.percentage_drilled = record.percentage_drilled;
    // 9. logos, kept for the next start
    if (
      present(record.app_logo_base64) &&
      appInfo.getState().app_logo_base64 !== String(record.app_logo_base64)
    ) {
      appInfo.getState().setAppLogoBase64(record.app_logo_base64);
    }
    if (present(record.client_logo_base64)) appInfo.getState().setClientLogoBase64(record.client_logo_base64);
    // 10. bottoms-up, on-bottom and off-bottom times
    next.bottoms_up_time = record.bottoms_up_time;
    next.on_bottom_time = record.on_bottom_time;
    next.off_bottom_time = record.off_bottom_time;
    next.rig_activity_code = record.rig_activity;
    next.rig_activity = rigActivityName(record.rig_activity);
    // What the steps so far show is in the store before the gauges hear of the record.
    status.setState(next);
    // 11. the gauges
    deps.emitter.emit("well_data", record);
    // 12. header depths, total gas, bit on bottom
    const previousSampleDepth = status.getState().sample_depth;
    const sampleDepth = headerDepth(record.sample_depth);
    const after: Partial<LiveStatusValues> = {
      measured_depth: headerDepth(record.measured_depth),
      vertical_depth: verticalDepth(record.vertical_depth),
      bit_depth: headerDepth(record.bit_depth),
      sample_depth: sampleDepth,
      total_gas_sensor_1: record.total_gas_sensor_1,
      total_gas_sensor_2: record.total_gas_sensor_2,
      onBottom: isOnBottom(record),
    };
    // 13. block position: an unparsable value keeps the gauge
    const gauge = blockGaugeUpdate(record.block_position, appInfo.getState().block_position_max_cal);
    if (gauge) {
      after.blockThumb = gauge.thumb;
      if (gauge.percentage !== null) after.blockPercentage = gauge.percentage;
    }
    status.setState(after);
    // The sample depth follow-up, when the lag depth readout changes
    if (!Object.is(sampleDepth, previousSampleDepth) && Number.isFinite(sampleDepth)) {
      const live = deps.liveValues.getState();
      live.setLastSampleDepth(sampleDepth);
      live.setNextSampleDepth(sampleDepth + SAMPLE_INTERVAL);
    }
  }

  function handleMessage(message: unknown): void {
    if (!isRecord(message)) return;
    switch (message.action) {
      case "well_data": {
        const envelope = message.data;
        const record = isRecord(envelope) ? envelope.data : undefined;
        if (!isRecord(record)) {
          console.warn(`${LOG} - a well_data message without a record`);
          return;
        }
        handleWellRecord(record);
        return;
      }
      case "wits_disconnected":
        if (!gate.pass(now())) return;
        console.log(DISCONNECTED_LOG);
        deps.setFeedConnected(false);
        deps.notify(DISCONNECTED_NOTICE);
        return;
      case "wits_connected":
        console.log(CONNECTED_LOG);
        gate.clear();
        deps.setFeedConnected(true);
        return;
      default:
        return;
    }
  }

  const dashboardChannel = deps.endpoint("dashboard_channel");
  const aliasChannel = deps.endpoint("alias_comms_channel");
  const onDashboard = (event: MessageEvent) => {
    try {
      handleMessage(event.data);
    } catch (error) {
      console.error(`${LOG} - a dashboard_channel message could not be handled:`, error);
    }
  };
  const onAlias = (event: MessageEvent) => {
    const m: unknown = event.data;
    if (!isRecord(m) || m.action !== "alias_change" || typeof m.parameter !== "string") return;
    // A few labels are announced under a shorter name than their alias field's.
    const parameter = Object.hasOwn(ALIAS_CHANGE_NAMES, m.parameter)
      ? ALIAS_CHANGE_NAMES[m.parameter]
      : m.parameter;
    // Names the dashboard shows no label for are ignored.
    if (!Object.hasOwn(status.getState().labels, parameter)) return;
    status
      .getState()
      .setLabel(parameter, m.new_name === undefined || m.new_name === null ? "" : String(m.new_name));
  };
  let attached = false;

  return {
    handleWellRecord,
    handleMessage,
    cloud,
    attach() {
      if (attached) return;
      attached = true;
      // Labels as the alias store holds them when the dashboard opens.
      status.setState({ labels: labelsFromAliasStore(deps.aliasStore.getState()) });
      dashboardChannel.addEventListener("message", onDashboard);
      aliasChannel.addEventListener("message", onAlias);
      cloud.attach();
    },
    detach() {
      if (!attached) return;
      attached = false;
      dashboardChannel.removeEventListener("message", onDashboard);
      aliasChannel.removeEventListener("message", onAlias);
      cloud.detach();
    },
  };
}

/** The dashboard window's own stores, bus endpoints, emitter, dispatcher, workers and toasts. */
export function windowLiveStatusDeps(): LiveStatusDeps {
  return {
    endpoint: secondEndpoint,
    liveValues: useLiveValuesStore,
    appInfo: useAppInfoStore,
    wellStore: useWellStore,
    chartConfig: useChartConfigStore,
    pitStore: usePitStore,
    aliasStore: useAliasStore,
    emitter: dashboardEmitter,
    setFeedConnected: (connected) => windowFeedDispatcher().setConnected(connected),
    notify: (text) => showToast({ text, variant: "danger" }),
    startWorker: (kind) => startWorker(kind),
  };
}

/**
 * Follows "dashboard_channel" and "alias_comms_channel" for the dashboard: call once when the dashboard mounts
 * (`useEffect(() => attachLiveStatus(), [])`); the returned function stops listening and ends the download
 * workers. Without an argument it uses the window's own dependencies (`windowLiveStatusDeps`).
 */
export function attachLiveStatus(deps: LiveStatusDeps = windowLiveStatusDeps()): () => void {
  const controller = createLiveStatus(deps);
  controller.attach();
  return () => controller.detach();
}
