// The dashboard's feed dispatcher: owns the feed worker, follows its status messages, applies the logger's
// configuration and fans every envelope out on the bus and the dashboard emitter. Everything it touches comes in
// through `FeedDispatcherDeps`, so it runs without a window in tests; `windowFeed.ts` wires the real ones.
import { createStore, type StoreApi } from "zustand/vanilla";
import { frozenForBus } from "../host/frozenMessages";
import { gasSubset, isPlainObject, parseEnvelope, teamMessage, type Envelope } from "./envelope";

export interface FeedWorker {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(data: unknown): void;
  terminate(): void;
}

export interface BusPoster {
  postMessage(message: unknown): void;
}

export interface StoreLike<S> {
  getState(): S;
}

export interface FeedSettings {
  email_address: unknown;
  transmission_id: unknown;
  transmit_network: unknown;
  unique_client_identifier: unknown;
  selected_network: unknown;
}

type WellIdentityField = "well_id" | "client_operator" | "rig_name" | "field_location" | "well_name";

export interface FeedDispatcherDeps {
  appInfo: StoreLike<
    FeedSettings & { setTransmitNetwork(value: unknown): void; setSelectedNetwork(value: unknown): void }
  >;
  wellStore: StoreLike<
    {
      [field in WellIdentityField]: unknown;
    } & {
      setWellID(value: unknown): void;
      setClientOperator(value: unknown): void;
      setRigName(value: unknown): void;
      setFieldLocation(value: unknown): void;
      setWellName(value: unknown): void;
    }
  >;
  gaugeStore: StoreLike<{ resetGaugeConfig(): void; setGaugeConfig(config: unknown): void }>;
  aliasStore: StoreLike<{ setAlias(aliases: unknown): void }>;
  units: { applyUnitsUpdate(units: unknown): void };
  /** the first (posting) endpoint of a bus channel of this window */
  endpoint(channel: string): BusPoster;
  emitter: { emit(event: string, arg?: unknown): void };
  startWorker(kind: "feed"): FeedWorker;
  notification: {
    isPermissionGranted(): Promise<boolean>;
    requestPermission(): Promise<boolean>;
    send(options: { title: string; body: string }): Promise<void>;
  };
  /** a modal message dialog */
  showMessage(text: string, options: { title: string; type: "warning" }): Promise<void>;
  /** consecutive blocked-account messages: page-wide, so a remounted dashboard keeps counting */
  blockedNotices?: { count: number };
}

export interface FeedState {
  connected: boolean;
  accountBlocked: boolean;
  /** the operator logo of the latest well record */
  operatorLogo: unknown;
}

const DIALOG_TITLE = "Korvane® Farnook";
const BLOCKED_TEXT =
  "Your account has been blocked or not allowed to view this well activities remotely! Please contact the mudlogging team for support";
export const BLOCKED_NOTIFICATION = {
  title: "You have been blocked!!!",
  body: "We have detected multiple logins from your email address. Please make sure you're not sharing your credentials with anyone. Contact the Rig for support.",
};

const pageBlockedNotices = { count: 0 };

export class FeedDispatcher {
  /** connection and account indicators, for the dashboard to draw */
  readonly state: StoreApi<FeedState> = createStore<FeedState>(() => ({
    connected: false,
    accountBlocked: false,
    operatorLogo: undefined,
  }));
  private worker: FeedWorker | null = null;
  private readonly notices: { count: number };

  constructor(private readonly deps: FeedDispatcherDeps) {
    this.notices = deps.blockedNotices ?? pageBlockedNotices;
  }

  get running(): boolean {
    return this.worker !== null;
  }

  /** Starts the feed worker with the app-info store's account and network, replacing a running one. */
  start(): void {
    this.stop();
    const settings = this.deps.appInfo.getState();
    const worker = this.deps.startWorker("feed");
    this.worker = worker;
    // Messages of a worker already replaced or stopped are not this dispatcher's any more.
    worker.onmessage = (event) => {
      if (this.worker === worker) this.handle(event.data);
    };
    worker.onerror = (event) => {
      if (this.worker !== worker) return;
      console.error("[feed] - the feed worker failed and is stopped:", event.message);
      this.stop();
    };
    worker.postMessage({
      action: "connect",
      type: settings.selected_network === "Ably" ? "Ably" : "MQTT",
      data: {
        email_address: settings.email_address,
        tx_id: settings.transmission_id,
        tx_network: settings.transmit_network,
        unique_client_identifier: settings.unique_client_identifier,
      },
    });
  }

  /** A "Receive Network" choice: store the network, then restart the worker on it. */
  selectNetwork(transmitNetwork: string, selectedNetwork: string): void {
    const appInfo = this.deps.appInfo.getState();
    appInfo.setTransmitNetwork(transmitNetwork);
    appInfo.setSelectedNetwork(selectedNetwork);
    this.start();
  }

  stop(): void {
    const worker = this.worker;
    this.worker = null;
    worker?.terminate();
  }

  /** The logger's own connection state ("wits_connected" / "wits_disconnected") drives the same indicator. */
  setConnected(connected: boolean): void {
    this.state.setState({ connected });
  }

  /** One message from the feed worker. */
  handle(message: unknown): void {
    try {
      if (typeof message === "string") this.handleText(message);
      else if (isPlainObject(message)) this.handleStatus(message);
    } catch (error) {
      console.error("[feed] - a feed message could not be handled:", error);
    }
  }

  private handleStatus(m: Record<string, unknown>): void {
    if (m.mqtt_connected === true) return this.state.setState({ connected: true });
    if (m.mqtt_disconnected === true) return this.state.setState({ connected: false });
    if (m.type === "account" && m.is_blocked === false) {
      this.notices.count = 0;
      return this.state.setState({ accountBlocked: false });
    }
    if (m.type === "account" && m.is_blocked === true) {
      const n = ++this.notices.count;
      this.state.setState({ accountBlocked: true });
      if (n < 3) {
        this.deps
          .showMessage(`[${n}] - ${BLOCKED_TEXT}`, { title: DIALOG_TITLE, type: "warning" })
          .catch((error: unknown) => console.error("[feed] - the blocked-account dialog failed:", error));
      }
      return;
    }
    if (m.type === "config") return this.applyConfig(m.data);
    if (m.type === "account_is_blocked") {
      void this.notifyBlocked();
      return;
    }
    if (m.is_blocked === false) this.state.setState({ accountBlocked: false });
  }

  private applyConfig(data: unknown): void {
    const config = isPlainObject(data) ? data : {};
    const gauges = this.deps.gaugeStore.getState();
    gauges.resetGaugeConfig();
    gauges.setGaugeConfig(config.gauge_config);
    if (config.units !== undefined && config.units !== null) this.deps.units.applyUnitsUpdate(config.units);
    this.deps.aliasStore.getState().setAlias(config.aliases);
    this.state.setState({ accountBlocked: false });
  }

  private async notifyBlocked(): Promise<void> {
    const { notification } = this.deps;
    try {
      const permitted =
        (await notification.isPermissionGranted()) || (await notification.requestPermission());
      if (permitted) await notification.send(BLOCKED_NOTIFICATION);
    } catch (error) {
      console.error("[feed] - the blocked-account notification failed:", error);
    }
  }

  private handleText(text: string): void {
    const envelope = parseEnvelope(text);
    if (!envelope) {
      console.warn("[feed] - dropped a feed message that is not a JSON object");
      return;
    }
    this.state.setState({ accountBlocked: false });
    // Nobody changes a record once it is out: every receiver in the page reads this one.
    this.fanOut(frozenForBus(envelope));
  }

  private post(channel: string, message: unknown): void {
    this.deps.endpoint(channel).postMessage(frozenForBus(message));
  }

  private fanOut(envelope: Envelope): void {
    const action = envelope.action;
    const data = envelope.data;
    this.post("dashboard_channel", { data: envelope, action });
    this.post("pit_volumes", { data, action });
    if (action === "chrom_data") this.post("chrom_channel", { action: "chrom_data", data });
    if (action === "remote_transmitted_time") {
      this.post("dashboard_channel", { data: true, action: "remote_transmitted_time" });
    }
    this.post("params_channel", { data, action });
    this.deps.emitter.emit("well_data_plot", envelope);
    if (action !== "well_data") return;
    if (!isPlainObject(data)) {
      console.warn("[feed] - a well_data envelope without a record object; no record steps");
      return;
    }
    this.takeWellIdentity(data);
    this.post("well_info_channel", { action: "set_all_well_info", data });
    this.post("team_channel", teamMessage(data));
    if (data.connected_remote_clients !== undefined && data.connected_remote_clients !== null) {
      this.post("connected_remote_clients", {
        action: "connected_remote_users",
        data: data.connected_remote_clients,
      });
    }
    for (const channel of ["chart_one_socket", "chart_two_socket", "chart_three_socket"]) {
      this.post(channel, { action: "well_data", data });
    }
    this.post("chrom_socket", { data: gasSubset(data) });
  }

  // A field the record lacks keeps the stored value: the setters would store the text "undefined". An unchanged
  // field is not set again: each setter saves the whole store to local storage, synchronously, and the identity
  // of a well rarely changes while its records arrive every second.
  private takeWellIdentity(record: Record<string, unknown>): void {
    const present = (field: string) => record[field] !== undefined && record[field] !== null;
    if (present("client_logo_base64")) this.state.setState({ operatorLogo: record.client_logo_base64 });
    const well = this.deps.wellStore.getState();
    const steps: Array<[WellIdentityField, (value: unknown) => void]> = [
      ["well_id", well.setWellID],
      ["client_operator", well.setClientOperator],
      ["rig_name", well.setRigName],
      ["field_location", well.setFieldLocation],
      ["well_name", well.setWellName],
    ];
    for (const [field, set] of steps) {
      // The setters store text, so text is what a received value is compared as.
      if (present(field) && String(record[field]) !== String(well[field])) set(record[field]);
    }
  }
}

export function createFeedDispatcher(deps: FeedDispatcherDeps): FeedDispatcher {
  return new FeedDispatcher(deps);
}
