// The one place where a card, card changer or gauge writes a parameter's value: alarm colouring and any other
// rule over shown values is made here once for all of them.
import type { CSSProperties } from "react";
import { useAlarmLevel } from "../alarms/alarmCentre";
import { alarmRecordField } from "../alarms/alarmTable";
import { useFittedText } from "../dashboard/fittedText";
import { setShownText } from "../dashboard/shownText";
import { useLiveRecordShown, type WellRecord } from "./liveRecord";

export interface ReadoutValueProps {
  /** the parameter key the value belongs to (`hook_load`) */
  parameter: string;
  /** the text a record (null before the first) shows; written in place on every record, without a render */
  textOf: (record: WellRecord | null) => string;
  /** the readout's own colour */
  color?: string;
  className?: string;
  style?: CSSProperties;
}

export function ReadoutValue({ parameter, textOf, color, className, style }: ReadoutValueProps) {
  // Past its high limit the value reads red, past its low limit blue (alarms.css), over the readout's colour.
  const alarm = useAlarmLevel(alarmRecordField(parameter));
  const ref = useLiveRecordShown<HTMLSpanElement>((element, record) => setShownText(element, textOf(record)));
  useFittedText(ref); // a value too wide for its box is drawn smaller, never cut
  return (
    <span
      ref={ref}
      className={`readout-value ${alarm ? `alarm-${alarm}` : ""} ${className ?? ""}`}
      data-parameter={parameter}
      data-readout-value=""
      data-alarm-level={alarm}
      style={{ ...style, color }}
    />
  );
}
