// The page side of the bridge (docs/bridge.md): the only way a page reaches the process.
export {
  HostError,
  announcePageStart,
  backendKind,
  currentLabel,
  invoke,
  listen,
  setTransport,
} from "./bridge";
export { createWindow, currentWindow, getWindow, WindowHandle } from "./windows";
export type { WindowCreation, WindowOptions } from "./windows";
export { confirm, message, saveFilePath } from "./dialogs";
export type { ConfirmOptions, DialogType, MessageOptions, SaveFileOptions } from "./dialogs";
export { isPermissionGranted, sendNotification } from "./notifications";
export type { NotificationOptions } from "./notifications";
export { installConsoleForwarding } from "./console";
export type { BackendKind, Transport } from "./transport";
export {
  BusEndpoint,
  WINDOW_ENDPOINTS,
  closeAllEndpoints,
  firstEndpoint,
  openWindowEndpoints,
  secondEndpoint,
} from "./bus";
export { frozenForBus } from "./frozenMessages";
export { NativeWorker, startWorker } from "./workers";
export { readWellComments, recordWellRecordNative } from "./records";
export { httpRequest } from "./http";
export type { HttpRequest, HttpResponse } from "./http";
export { ColumnSet } from "./columns";
export type { Point } from "./columns";
