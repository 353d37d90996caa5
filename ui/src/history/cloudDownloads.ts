// Cloud downloads, page side: when a well record makes cloud playback available, the
// dashboard starts the range, history download and comment download workers once; a record that disables cloud
// storage ends a running history download. The small store below drives the top bar's "Downloading..." box.
import { createStore, type StoreApi } from "zustand/vanilla";

export type DownloadKind = "range" | "history_download" | "comment_download";

export interface DownloadWorker {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(data: unknown): void;
  terminate(): void;
}

export interface BusListener {
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
  removeEventListener(type: "message", listener: (event: MessageEvent) => void): void;
}

export interface CloudDownloadState {
  /** the "Downloading..." box is shown */
  downloading: boolean;
  /** the current step asks the cloud service (red dot) rather than finding the window local (green dot) */
  askingCloud: boolean;
  /** the step number of the latest "download_progress" */
  fetched: number;
  /** the duration (number of steps) of the download */
  total: number;
}

export const CLOUD_DOWNLOAD_INITIAL: CloudDownloadState = {
  downloading: false,
  askingCloud: false,
  fetched: 0,
  total: 0,
};

export function createCloudDownloadStore(): StoreApi<CloudDownloadState> {
  return createStore<CloudDownloadState>(() => ({ ...CLOUD_DOWNLOAD_INITIAL }));
}

/** The window's download indicator (the top bar reads it with `useCloudDownloadState`). */
export const cloudDownloadStore = createCloudDownloadStore();

export interface CloudDownloadsDeps {
  appInfo: {
    getState(): {
      cloudPlaybackAvailable: unknown;
      availablePlaybackDataDuration: unknown;
      setCloudPlaybackAvailable(value: unknown): void;
    };
  };
  startWorker(kind: DownloadKind): DownloadWorker;
  /** the listening (second) endpoint of "download_playback" in this window */
  downloadChannel: BusListener;
  status?: StoreApi<CloudDownloadState>;
}

const LOG = "[cloud_downloads]";

export class CloudDownloads {
  readonly status: StoreApi<CloudDownloadState>;
  private started = false;
  private history: DownloadWorker | null = null;
  private readonly others: DownloadWorker[] = [];
  private attached = false;
  private readonly onBus = (event: MessageEvent) => this.handleBus(event.data);

  constructor(private readonly deps: CloudDownloadsDeps) {
    this.status = deps.status ?? cloudDownloadStore;
  }

  /** Whether downloads have been started since cloud playback last became available. */
  get downloadsStarted(): boolean {
    return this.started;
  }

  get historyRunning(): boolean {
    return this.history !== null;
  }

  /** Starts listening on "download_playback". */
  attach(): void {
    if (this.attached) return;
    this.attached = true;
    this.deps.downloadChannel.addEventListener("message", this.onBus);
  }

  /** Stops listening and ends every download worker of this dashboard. */
  detach(): void {
    if (this.attached) this.deps.downloadChannel.removeEventListener("message", this.onBus);
    this.attached = false;
    this.stopHistory();
    for (const worker of this.others.splice(0)) worker.terminate();
    this.started = false;
  }

  /**
   * The cloud steps of one well record: set `cloudPlaybackAvailable`
   * from `enableCloudStorage`, end a running history download when it is off, start the three downloads once
   * while it stays on.
   */
  handleRecord(record: Record<string, unknown>): void {
    const appInfo = this.deps.appInfo;
    const enabled = record.enableCloudStorage === true;
    if (appInfo.getState().cloudPlaybackAvailable !== enabled)
      appInfo.getState().setCloudPlaybackAvailable(enabled);
    if (!enabled && this.history) {
      console.info(`${LOG} - cloud storage is off: the history download is ended`);
      this.stopHistory();
    }
    const available = appInfo.getState().cloudPlaybackAvailable === true;
    if (available && !this.started) this.start(record);
    this.started = available;
  }

  private start(record: Record<string, unknown>): void {
    const wellid = record.well_id;
    const mongo = encodeURIComponent(String(record.mongo_cloud_uri ?? ""));
    const duration = this.deps.appInfo.getState().availablePlaybackDataDuration;
    this.status.setState({ ...CLOUD_DOWNLOAD_INITIAL, downloading: true, total: Number(duration) });
    this.others.push(this.startOne("range", { wellid, mongo }));
    this.history = this.startOne("history_download", { wellid, mongo, duration });
    this.others.push(this.startOne("comment_download", { wellid, mongo }));
  }

  private startOne(kind: DownloadKind, data: Record<string, unknown>): DownloadWorker {
    const worker = this.deps.startWorker(kind);
    worker.onmessage = (event) => {
      // The history download's own end message: {completed: "true", with_error}.
      if (kind === "history_download" && this.history === worker && isEnd(event.data)) this.historyEnded();
    };
    worker.onerror = (event) => {
      console.error(`${LOG} - the ${kind} worker failed:`, event.message);
      if (kind === "history_download") {
        if (this.history === worker) this.stopHistory();
      } else {
        const i = this.others.indexOf(worker);
        if (i >= 0) this.others.splice(i, 1);
        worker.terminate();
      }
    };
    try {
      worker.postMessage({ data });
    } catch (error) {
      console.error(`${LOG} - the ${kind} worker could not be given its job:`, error);
    }
    return worker;
  }

  private historyEnded(): void {
    // The worker closes itself after "self_close"; forget it, keep `started` (downloads run once per period).
    this.history = null;
    this.status.setState({ downloading: false, askingCloud: false });
  }

  private stopHistory(): void {
    const worker = this.history;
    this.history = null;
    worker?.terminate();
    this.status.setState({ downloading: false, askingCloud: false });
  }

  private handleBus(message: unknown): void {
    if (typeof message !== "object" || message === null) return;
    const m = message as Record<string, unknown>;
    if (m.action === "download_progress") {
      this.status.setState({
        askingCloud: m.call_api_server === true,
        fetched: Number(m.fetch_count),
        total: Number(m.max_fetch_count),
      });
    } else if (m.action === "self_close") {
      this.historyEnded();
    }
  }
}

function isEnd(data: unknown): boolean {
  return typeof data === "object" && data !== null && "completed" in data;
}

export function createCloudDownloads(deps: CloudDownloadsDeps): CloudDownloads {
  return new CloudDownloads(deps);
}
