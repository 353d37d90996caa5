// A dispatcher with recording stand-ins: every bus post and emitter event lands in one ordered log.
import { vi } from "vitest";
import { UnitTable } from "../../../ui/src/charts/units";
import { createAppInfoStore } from "../../../ui/src/frame/appInfoStore";
import { createWellStore } from "../../../ui/src/frame/wellStore";
import { createAliasStore } from "../../../ui/src/readouts/aliasStore";
import { createGaugeStore } from "../../../ui/src/readouts/gaugeStore";
import { FeedDispatcher, type FeedDispatcherDeps, type FeedWorker } from "../../../ui/src/feed/dispatcher";

export class FakeFeedWorker implements FeedWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  posted: unknown[] = [];
  terminated = false;

  postMessage(data: unknown): void {
    this.posted.push(data);
  }

  terminate(): void {
    this.terminated = true;
  }

  send(data: unknown): void {
    this.onmessage?.(new MessageEvent("message", { data }));
  }

  fail(message = "boom"): void {
    this.onerror?.(new ErrorEvent("error", { message }));
  }
}

export type LogEntry = [target: string, message: unknown];

export function feedHarness(overrides: Partial<FeedDispatcherDeps> = {}) {
  window.localStorage.clear();
  const log: LogEntry[] = [];
  const workers: FakeFeedWorker[] = [];
  const appInfo = createAppInfoStore();
  const wellStore = createWellStore();
  const gaugeStore = createGaugeStore();
  const aliasStore = createAliasStore();
  const units = new UnitTable();
  const notification = {
    isPermissionGranted: vi.fn(async () => true),
    requestPermission: vi.fn(async () => false),
    send: vi.fn(async (options: { title: string; body: string }) => void options),
  };
  const showMessage = vi.fn(async (text: string, options: { title: string; type: "warning" }) => {
    void text;
    void options;
  });
  const blockedNotices = { count: 0 };
  const dispatcher = new FeedDispatcher({
    appInfo,
    wellStore,
    gaugeStore,
    aliasStore,
    units,
    endpoint: (channel) => ({
      postMessage: (message) => log.push([channel, structuredClone(message)]),
    }),
    emitter: { emit: (event, arg) => log.push([`emitter:${event}`, arg]) },
    startWorker: () => {
      const worker = new FakeFeedWorker();
      workers.push(worker);
      return worker;
    },
    notification,
    showMessage,
    blockedNotices,
    ...overrides,
  });
  const worker = () => workers[workers.length - 1];
  const state = () => {
    const { connected, accountBlocked } = dispatcher.state.getState();
    return { connected, accountBlocked };
  };
  return {
    dispatcher,
    log,
    workers,
    worker,
    state,
    appInfo,
    wellStore,
    gaugeStore,
    aliasStore,
    units,
    notification,
    showMessage,
    blockedNotices,
  };
}

/** Lets pending promise callbacks run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
