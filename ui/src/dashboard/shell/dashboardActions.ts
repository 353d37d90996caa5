// What the dashboard's menus, buttons and keys do. The drawing is in the shell components; these act on the
// stores, the emitter, the bus and the process.
import {
  confirm,
  createWindow,
  currentWindow,
  getWindow,
  firstEndpoint,
  invoke,
  message,
  type WindowOptions,
} from "../../host";
import { useAppInfoStore } from "../../frame/appInfoStore";
import { useWellStore } from "../../frame/wellStore";
import { reloadDashboard } from "../../frame/restart";
import { useChartConfigStore } from "../../charts/chartConfigStore";
import { chartWindow } from "../../charts/chartWindow";
import { useExportStore } from "../../history/exportStore";
import { wholeSeconds } from "../../history/exportRules";
import { useLiveValuesStore } from "../../history/liveValuesStore";
import { dashboardEmitter } from "../dashboardEmitter";
import { saveScreenConfig } from "../../charts/screenConfigStore";
import { DIALOG_TITLE, nextZoom, saveQuestion, type ZoomAction } from "./shellRules";

function logFailure(what: string) {
  return (error: unknown) => console.error(`[dashboard] - ${what}: ${String(error)}`);
}

/** Applies a zoom factor to this window; a refusal is logged, not retried. */
export function applyZoomFactor(factor: number): Promise<void> {
  return invoke("zoom_window", { scaleFactor: factor })
    .then(() => undefined)
    .catch(logFailure("zoom_window"));
}

export function zoom(action: ZoomAction): void {
  const app = useAppInfoStore.getState();
  const factor = nextZoom(app.zoom_factor, action);
  app.setZoomFactor(factor);
  void applyZoomFactor(factor);
}

export function setCommentFontSize(size: number): void {
  const config = useChartConfigStore.getState();
  const changed = config.comment_font_size !== size;
  config.setCommentFontSize(size);
  if (changed) {
    firstEndpoint("action_channel").postMessage({
      action: "change_comment_font_size",
      data: { font_size: size },
    });
  }
}

export function setLineWidth(width: number): void {
  useChartConfigStore.getState().setLineWidth(width);
  dashboardEmitter.emit("ChangeSeriesLineWidth", width);
}

export function setChartTheme(theme: string): void {
  useChartConfigStore.getState().setChartTheme(theme);
  dashboardEmitter.emit("chart_theme_emitted", theme);
}

// Both fields are true while their mode is on, despite their names.

/** The diff switch: turning diff mode off also makes the panels forget its recorded first click. */
export function setChartDiff(enabled: boolean): void {
  useChartConfigStore.getState().setChartDiff(enabled);
  if (!enabled) dashboardEmitter.emit("clearInspectArrays");
}

export function setChartInspection(enabled: boolean): void {
  useChartConfigStore.getState().setDisableInspectChart(enabled);
}

export async function saveScreenConfiguration(): Promise<void> {
  const yes = await confirm(saveQuestion(useWellStore.getState().selectedPersonnel), {
    title: DIALOG_TITLE,
    type: "warning",
    okLabel: "Save configurations",
    cancelLabel: "Cancel",
  }).catch((error: unknown) => {
    logFailure("save configuration")(error);
    return false;
  });
  if (!yes) return;
  saveScreenConfig(String(useChartConfigStore.getState().current_screen_name));
  await message("Screen configurations saved successfully!", { title: DIALOG_TITLE, type: "info" }).catch(
    logFailure("save configuration"),
  );
}

/** The save when the page unloads: no question. */
export function saveScreenConfigurationOnExit(): void {
  console.log("Performing save configuration before exiting the page for this user");
  saveScreenConfig(String(useChartConfigStore.getState().current_screen_name));
}

async function closeAfterAsking(
  question: string,
  okLabel: string,
  close: () => Promise<unknown>,
): Promise<void> {
  const yes = await confirm(question, {
    title: DIALOG_TITLE,
    type: "warning",
    okLabel,
    cancelLabel: "Cancel",
  }).catch((error: unknown) => {
    logFailure("close")(error);
    return false;
  });
  if (yes) await close().catch(logFailure("close"));
}

// Exiting ends the program, with every window it has open (about box, go-to, highlights...), not only this one.
export const quit = () =>
  closeAfterAsking("Exiting Farnook... Are you sure?", "Exit Farnook", () => invoke("exit_program"));
export const closeDashboard = () =>
  closeAfterAsking("Closing Farnook. Are you sure?", "Close", () => currentWindow().close());
export const minimizeDashboard = () => void currentWindow().minimize().catch(logFailure("minimize"));
export const maximizeDashboard = () => void currentWindow().maximize().catch(logFailure("maximize"));
export const reload = () => reloadDashboard();

// The small windows the dashboard opens: fixed size, then made non-resizable and not full screen. A second
// click while one is open brings it forward.
function openFixedWindow(label: string, options: WindowOptions): void {
  const opening = createWindow(label, { url: "./../../index.html", center: true, ...options });
  opening.onCreated((w) => {
    w.setResizable(false).catch(logFailure(`${label}: resizable`));
    w.setFullscreen(false).catch(logFailure(`${label}: full screen`));
  });
  opening.onFailed((error) => {
    if (!/already exists/.test(error)) return logFailure(`open ${label}`)(error);
    getWindow(label)
      .show()
      .catch(logFailure(`show ${label}`));
  });
}

export const openAbout = () =>
  openFixedWindow("customabout", {
    title: "About",
    width: 400,
    height: 450,
    decorations: false,
    resizable: false,
    focus: true,
    alwaysOnTop: false,
  });

// Resizable, unlike the other small windows: it lists 128 parameters.
export const openAlarmLimits = () => {
  const opening = createWindow("alarmlimits", {
    url: "./../../index.html",
    title: "Alarm limits",
    width: 900,
    height: 700,
    center: true,
    visible: true,
  });
  opening.onFailed(logFailure("open alarmlimits"));
};

// The chromatograph gas screen: the components, their ratios and the zone of the latest record.
export const openPelmora = () =>
  openFixedWindow("pelmora", { title: "Pelmora™", width: 560, height: 300, visible: true });

export const openGoTo = () =>
  openFixedWindow("goto", { title: "Go To Date/Time...", width: 400, height: 350, visible: true });

// The export window starts from the charts' window and the dashboard's unit system.
export const openExport = () => {
  const { min, max } = chartWindow();
  const { from, to } = wholeSeconds(min, max);
  const choices = useExportStore.getState();
  choices.setFrom(from);
  choices.setTo(to);
  choices.setUnits(useLiveValuesStore.getState().current_unit);
  openFixedWindow("export", { title: "Export Data...", width: 560, height: 560, visible: true });
};

export const openHighlights = () =>
  openFixedWindow("highlights", { title: "Scroll to Comment(s)...", width: 600, height: 500, visible: true });
