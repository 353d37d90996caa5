// The one place where a card, card changer or gauge writes a parameter's value: alarm colouring and any other
// rule over shown values is made here once for all of them.
import type { CSSProperties } from "react";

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
  return (
    <span
      className={`readout-value ${className ?? ""}`}
      data-parameter={parameter}
      data-readout-value=""
      style={{ ...style, color }}
    >
      {text}
    </span>
  );
}
