// The dispatcher of the dashboard window, wired to the window's stores, bus endpoints, emitter and the process.
import { firstEndpoint, isPermissionGranted, message, sendNotification, startWorker } from "../host";
import { useAppInfoStore } from "../frame/appInfoStore";
import { useWellStore } from "../frame/wellStore";
import { useGaugeStore } from "../readouts/gaugeStore";
import { useAliasStore } from "../readouts/aliasStore";
import { unitTable } from "../charts/units";
import { dashboardEmitter } from "../dashboard/dashboardEmitter";
import { createFeedDispatcher, type FeedDispatcher, type FeedDispatcherDeps } from "./dispatcher";

export function windowFeedDependencies(): FeedDispatcherDeps {
  return {
    appInfo: useAppInfoStore,
    wellStore: useWellStore,
    gaugeStore: useGaugeStore,
    aliasStore: useAliasStore,
    units: unitTable,
    endpoint: firstEndpoint,
    emitter: dashboardEmitter,
    startWorker,
    notification: {
      isPermissionGranted,
      // The process answers for the desktop and has no prompt of its own: asking again is the request.
      requestPermission: isPermissionGranted,
      send: ({ title, body }) => sendNotification({ title, body }),
    },
    showMessage: (text, options) => message(text, options),
  };
}

let windowDispatcher: FeedDispatcher | null = null;

/** The window's one dispatcher (only the dashboard window uses it). */
export function windowFeedDispatcher(): FeedDispatcher {
  windowDispatcher ??= createFeedDispatcher(windowFeedDependencies());
  return windowDispatcher;
}
