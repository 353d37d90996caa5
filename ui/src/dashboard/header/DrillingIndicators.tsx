// The bottom bar's drilling status: four indicators, green when on and red when off, then the
// on-bottom and off-bottom times in green.
import { INDICATOR_TEXTS } from "../liveStatus";
import { useLiveStatusStore } from "../liveStatusStore";
import { shown, useLabel } from "./hooks";
import "./liveStatus.css";

function Indicator({ indicator }: { indicator: (typeof INDICATOR_TEXTS)[number] }) {
  const on = useLiveStatusStore((s) => s[indicator.name]);
  const { text, title } = on ? indicator.on : indicator.off;
  return (
    <span
      className={`ls-indicator ${on ? "ls-on" : "ls-off"}`}
      title={title}
      data-readout={indicator.readout}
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
      {INDICATOR_TEXTS.map((indicator) => (
        <Indicator key={indicator.name} indicator={indicator} />
      ))}
      <TimeText parameter="on_bottom_time" title="On Bottom Time" />
      <TimeText parameter="off_bottom_time" title="Off Bottom Time" />
    </div>
  );
}

export default DrillingIndicators;
