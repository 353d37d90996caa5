// The bottom bar's drilling status: four indicators, green when on and red when off, then the
// on-bottom and off-bottom times in green.
import { INDICATOR_TEXTS } from "../liveStatus";
import { useLiveStatusStore } from "../liveStatusStore";
import { shown, useLabel } from "./hooks";
import "./liveStatus.css";

function Indicator({ spec }: { spec: (typeof INDICATOR_TEXTS)[number] }) {
  const on = useLiveStatusStore((s) => s[spec.name]);
  const { text, title } = on ? spec.on : spec.off;
  return (
    <span
      className={`ls-indicator ${on ? "ls-on" : "ls-off"}`}
      title={title}
      data-readout={spec.readout}
      data-state={on ? "on" : "off"}
    >
      {text}
    </span>
  );
}

function TimeText({ parameter, title }: { parameter: "on_bottom_time" | "off_bottom_time"; title: string }) {
  const label = useLabel(parameter);
  const value = useLiveStatusStore((s) => s[parameter]);
  return (
    <span className="ls-time" title={title}>
      {label}:{" "}
      <span className="ls-time-value" data-readout={parameter}>
        {shown(value)}
      </span>
    </span>
  );
}

export function DrillingIndicators() {
  return (
    <div className="ls-indicators">
      {INDICATOR_TEXTS.map((spec) => (
        <Indicator key={spec.name} spec={spec} />
      ))}
      <TimeText parameter="on_bottom_time" title="On Bottom Time" />
      <TimeText parameter="off_bottom_time" title="Off Bottom Time" />
    </div>
  );
}

export default DrillingIndicators;
