// The panels' runtime with this window's real parts: the dashboard emitter, the window's bus endpoints, the
// native history workers, the stores and the host's dialogs.
import { message, readWellComments, secondEndpoint, startWorker } from "../host";
import { dashboardEmitter } from "../dashboard/dashboardEmitter";
import { useAppInfoStore } from "../frame/appInfoStore";
import { useWellStore } from "../frame/wellStore";
import { useLiveValuesStore } from "../history/liveValuesStore";
import { CHART_SELECTION_FIELDS, setterOf, useChartConfigStore } from "./chartConfigStore";
import { ChartPanelsRuntime } from "./chartPanelsRuntime";

function storeScreenSelections(selections: Record<string, unknown>): void {
  const config = useChartConfigStore.getState() as unknown as Record<string, (value: unknown) => void>;
  for (const field of CHART_SELECTION_FIELDS) {
    const value = selections[field];
    if (typeof value === "string" && !field.startsWith("chartFour")) config[setterOf(field)](value);
  }
}

export function startWindowChartPanels(): ChartPanelsRuntime {
  return new ChartPanelsRuntime({
    emitter: dashboardEmitter,
    listener: (channel) => secondEndpoint(channel),
    startWorker: (kind) => startWorker(kind),
    wellId: () => useWellStore.getState().well_id,
    loggerIp: () => useAppInfoStore.getState().logger_ip,
    downSample: () => useAppInfoStore.getState().down_sample_playback !== false,
    commentFontSize: () => Number(useChartConfigStore.getState().comment_font_size) || 14,
    readComments: (wellId) => readWellComments(wellId),
    storeScreenSelections,
    showDiff: (title, text) =>
      // The host dialogs know information, warning and error; a result is information.
      message(text, { title, type: "info" }).catch((error: unknown) =>
        console.error("[chart_one] - the diff dialog failed:", error),
      ),
    liveValue: (field) => (useLiveValuesStore.getState() as unknown as Record<string, unknown>)[field],
    now: () => Date.now(),
    setTimeout: (handler, ms) => setTimeout(handler, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    setInterval: (handler, ms) => setInterval(handler, ms),
    clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
  });
}
