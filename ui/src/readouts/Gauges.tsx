// The six dial gauges of the right column, three rows of two. Each has a "▼" menu of ten parameters; ranges
// come from the gauge store, which the logger's configuration message can overwrite.
import { memo, useCallback, useMemo, useRef } from "react";
import { useAliasStore } from "./aliasStore";
import { useGaugeStore, type GaugeData } from "./gaugeStore";
import type { WellRecord } from "./liveRecord";
import { ReadoutValue } from "./ReadoutValue";
import { Dial } from "./Dial";
import { GAUGE_CHOICES, gaugeSpec, gaugeValueText, needleFraction } from "./gaugeRules";
import { Menu } from "../dashboard/shell/Menu";
import { useFittedGrid } from "./fittedGrid";
import "./readouts.css";

const WORDS = ["One", "Two", "Three", "Four", "Five", "Six"] as const;

type AnyState = Record<string, unknown>;

const fieldOf = (record: WellRecord | null, field: string) => (record === null ? 0 : record[field]);

function GaugeDial({ field, max, id }: { field: string; max: number; id: string }) {
  const fractionOf = useCallback(
    (r: WellRecord | null) => needleFraction(fieldOf(r, field), max),
    [field, max],
  );
  const textOf = useCallback((r: WellRecord | null) => gaugeValueText(fieldOf(r, field)), [field]);
  return (
    <div className="gauge-dial">
      <Dial fractionOf={fractionOf} max={max} id={id} />
      <ReadoutValue parameter={field} textOf={textOf} className="gauge-value" />
    </div>
  );
}

const Gauge = memo(function Gauge({ index }: { index: number }) {
  const word = WORDS[index];
  const selectorField = `gaugeSelector${word}` as keyof GaugeData;
  const choice = useGaugeStore((s) => s[selectorField]);
  const maxField = GAUGE_CHOICES.find((c) => c.key === choice)?.maxField;
  const max = useGaugeStore((s) => (maxField ? s[maxField] : undefined));
  const spec = useMemo(() => gaugeSpec(choice, maxField ? { [maxField]: max } : {}), [choice, maxField, max]);
  const alias = useAliasStore((s) =>
    spec?.titleKey ? (s as unknown as AnyState)[`${spec.titleKey}_alias`] : undefined,
  );
  const title = spec?.fixedTitle ?? (alias === undefined || alias === null ? "" : String(alias));
  const left = index % 2 === 0;
  const entries = useMemo(
    () =>
      GAUGE_CHOICES.map((c) => ({
        label: c.caption,
        radio: true,
        checked: c.key === choice,
        onSelect: () => {
          const set = (useGaugeStore.getState() as unknown as AnyState)[`setGaugeSelector${word}`];
          (set as (v: string) => void)(c.key);
        },
      })),
    [choice, word],
  );
  return (
    <div className="gauge" data-gauge={index + 1} data-choice={String(choice)} title={title}>
      <Menu
        className={left ? "gauge-menu gauge-menu-left" : "gauge-menu gauge-menu-right"}
        label="▼"
        triggerClassName="card-menu-toggle"
        triggerProps={{ "aria-label": `gauge ${index + 1} menu`, "data-menu": `gauge ${index + 1}` }}
        listLabel={`gauge ${index + 1} parameter`}
        placement={left ? "bottom-end" : "bottom-start"}
        variant="dark"
        entries={entries}
      />
      <div className={left ? "gauge-title gauge-title-menu-right" : "gauge-title gauge-title-menu-left"}>
        {title}
      </div>
      {spec ? (
        <GaugeDial key={`${spec.field}:${spec.max}`} field={spec.field} max={spec.max} id={`g${index + 1}`} />
      ) : (
        <div className="gauge-dial" />
      )}
      <div className="gauge-unit">{spec?.unit ?? ""}</div>
    </div>
  );
});

// A dial's title and unit lines and padding above and below it, its padding and border at the sides.
const GAUGE_SHAPE = { chrome: 44, sideChrome: 10, gap: 6, maxSize: 220, minColumns: 2 };

/** Below this side a dial shows every other label, larger (readouts.css). */
const SMALL_DIAL_PX = 160;

export function Gauges() {
  const ref = useRef<HTMLDivElement>(null);
  const { style, size } = useFittedGrid(ref, WORDS.length, GAUGE_SHAPE);
  return (
    <div
      className="shell-gauges gauges"
      data-readouts="gauges"
      data-small-dials={(size > 0 && size < SMALL_DIAL_PX) || undefined}
      ref={ref}
      style={style}
    >
      {WORDS.map((word, i) => (
        <Gauge key={word} index={i} />
      ))}
    </div>
  );
}
