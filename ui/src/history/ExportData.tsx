// The export window: recorded data of the current well to a LAS 2.0 or CSV file. The engine's export worker
// writes the file (docs/export.md); this window takes the choices, asks where to save, shows the progress and
// can cancel.
import { useEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { NativeWorker, currentWindow, saveFilePath, startWorker } from "../host";
import { useChartConfigStore } from "../charts/chartConfigStore";
import { useWellStore } from "../frame/wellStore";
import { useExportStore } from "./exportStore";
import {
  ALL_PARAMETER_COUNT,
  chartSelections,
  choicesProblem,
  exportMessage,
  localInputText,
  nextState,
  parameterName,
  parameterSummary,
  statusText,
  suggestedFileName,
  timeOfLocalInput,
  type ExportChoices,
  type ExportFormat,
  type ExportIndex,
  type ExportState,
  type ExportUnits,
  type ParameterChoice,
} from "./exportRules";
import "./exportData.css";

function Choice<T extends string>({
  name,
  value,
  options,
  onChange,
  disabled,
}: {
  name: string;
  value: T;
  options: ReadonlyArray<readonly [T, string]>;
  onChange(value: T): void;
  disabled: boolean;
}) {
  return (
    <div className="export-choice" role="radiogroup" aria-label={name}>
      {options.map(([option, label]) => (
        <label key={option} className={value === option ? "export-option export-option-on" : "export-option"}>
          <input
            type="radio"
            name={name}
            value={option}
            checked={value === option}
            disabled={disabled}
            onChange={() => onChange(option)}
          />
          {label}
        </label>
      ))}
    </div>
  );
}

export default function ExportData() {
  const wellId = useWellStore((s) => s.well_id);
  const wellName = useWellStore((s) => s.well_name);
  const charted = useChartConfigStore(useShallow((s) => chartSelections(s)));
  const format = useExportStore((s) => s.format) as ExportFormat;
  const units = useExportStore((s) => s.units) as ExportUnits;
  const index = useExportStore((s) => s.index) as ExportIndex;
  const parameterChoice = useExportStore((s) => s.parameterChoice) as ParameterChoice;
  const [fromText, setFromText] = useState(() => localInputText(useExportStore.getState().from));
  const [toText, setToText] = useState(() => localInputText(useExportStore.getState().to));
  const [state, setState] = useState<ExportState>({ phase: "idle" });
  const worker = useRef<NativeWorker | null>(null);

  // A closing window takes its worker along; the worker removes the unfinished file.
  useEffect(() => () => worker.current?.terminate(), []);

  const request: ExportChoices = {
    wellId,
    from: timeOfLocalInput(fromText),
    to: timeOfLocalInput(toText),
    format,
    units,
    index,
    parameters: parameterChoice === "all" ? "all" : charted,
  };
  const problem = choicesProblem(request);
  const busy = state.phase === "running" || state.phase === "choosing";

  const start = async () => {
    if (problem || busy) return;
    setState({ phase: "choosing" });
    let output: string | null;
    try {
      output = await saveFilePath({
        title: "Export Recorded Data",
        suggestedName: suggestedFileName(String(wellName || wellId), request.from, format),
      });
    } catch (error) {
      setState({ phase: "failed", reason: `no file chosen (${String(error)})` });
      return;
    }
    if (!output) {
      setState({ phase: "idle" });
      return;
    }
    useExportStore.getState().setFrom(request.from);
    useExportStore.getState().setTo(request.to);
    const path = output;
    const running = startWorker("export");
    worker.current = running;
    running.onmessage = (event) => setState((s) => nextState(s, event.data, path));
    running.onerror = (event) => setState({ phase: "failed", reason: event.message });
    setState({ phase: "running", written: 0, total: 0 });
    running.postMessage(exportMessage(request, path));
  };

  const cancel = () => {
    if (state.phase === "running" && worker.current) {
      worker.current.postMessage({ action: "cancel" });
      return;
    }
    currentWindow()
      .close()
      .catch((error: unknown) => console.error(`[export] - close: ${String(error)}`));
  };

  const percent =
    state.phase === "done"
      ? 100
      : state.phase === "running" && state.total > 0
        ? Math.floor((state.written * 100) / state.total)
        : 0;
  const shownParameters = request.parameters === "all" ? null : request.parameters;

  return (
    <main className="export-screen">
      <h1 className="export-title">Export Recorded Data</h1>
      <p className="export-well">
        Well <strong>{String(wellName || "")}</strong>{" "}
        <span className="export-muted">({String(wellId ?? "")})</span>
      </p>

      <fieldset className="export-group" disabled={busy}>
        <legend>Time range (this computer&apos;s time)</legend>
        <div className="export-times">
          <label>
            From
            <input
              type="datetime-local"
              step={1}
              value={fromText}
              onChange={(e) => setFromText(e.target.value)}
            />
          </label>
          <label>
            To
            <input
              type="datetime-local"
              step={1}
              value={toText}
              onChange={(e) => setToText(e.target.value)}
            />
          </label>
        </div>
      </fieldset>

      <fieldset className="export-group" disabled={busy}>
        <legend>Parameters</legend>
        <Choice<ParameterChoice>
          name="Parameters"
          value={parameterChoice}
          options={[
            ["charts", `Selected in the charts (${charted.length})`],
            ["all", `All (${ALL_PARAMETER_COUNT})`],
          ]}
          onChange={(v) => useExportStore.getState().setParameterChoice(v)}
          disabled={busy}
        />
        <p className="export-parameters" title={shownParameters?.map(parameterName).join(", ")}>
          {shownParameters ? parameterSummary(shownParameters) : "Every chartable parameter"}
        </p>
      </fieldset>

      <fieldset className="export-group export-row" disabled={busy}>
        <legend>File</legend>
        <Choice<ExportFormat>
          name="Format"
          value={format}
          options={[
            ["las", "LAS 2.0"],
            ["csv", "CSV"],
          ]}
          onChange={(v) => useExportStore.getState().setFormat(v)}
          disabled={busy}
        />
        <Choice<ExportUnits>
          name="Units"
          value={units}
          options={[
            ["English", "English (as recorded)"],
            ["Metric", "Metric"],
          ]}
          onChange={(v) => useExportStore.getState().setUnits(v)}
          disabled={busy}
        />
        <Choice<ExportIndex>
          name="Rows"
          value={index}
          options={[
            ["time", "By time"],
            ["depth", "By hole depth"],
          ]}
          onChange={(v) => useExportStore.getState().setIndex(v)}
          disabled={busy}
        />
      </fieldset>

      <div className="export-progress">
        <progress max={100} value={percent} aria-label="Export progress" />
        <p className={`export-status export-status-${state.phase}`} role="status">
          {problem && !busy ? problem : statusText(state)}
        </p>
      </div>

      <div className="export-buttons">
        <button
          type="button"
          className="export-primary"
          disabled={!!problem || busy}
          onClick={() => void start()}
        >
          Export...
        </button>
        <button type="button" onClick={cancel} disabled={state.phase === "choosing"}>
          {state.phase === "running" ? "Cancel" : "Close"}
        </button>
      </div>
    </main>
  );
}
