// The one place where a card, card changer or gauge writes a parameter's value: alarm colouring and any other
// rule over shown values is made here once for all of them.
import type { CSSProperties } from "react";
import { useAlarmLevel } from "../alarms/alarmCentre";
import { alarmRecordField } from "../alarms/alarmTable";

export interface ReadoutValueProps {
  /** the parameter key the value belongs to (`hook_load`) */
  parameter: string;
  /** the value as read from the record, before unit conversion */
  raw: unknown;
  /** the text shown */
  text: string;
  /** the readout's own colour */
  color?: string;
  className?: string;
  style?: CSSProperties;
}

export function ReadoutValue({ parameter, text, color, className, style }: ReadoutValueProps) {
  // Past its high limit the value reads red, past its low limit blue (alarms.css), over the readout's colour.
  const alarm = useAlarmLevel(alarmRecordField(parameter));
  return (
    <span
      className={`readout-value ${alarm ? `alarm-${alarm}` : ""} ${className ?? ""}`}
      data-parameter={parameter}
      data-readout-value=""
      data-alarm-level={alarm}
      style={{ ...style, color }}
    >
      {text}
    </span>
  );
}
