// The pit tanks panel of the right column: the active pit system, pits 1 to 3 and the two trip tanks as tanks
// that fill from the bottom, two per row. Scales come from the pit store; a "pit_status_value" message on
// `pit_comms_channel` gives a tank a new maximum for as long as the window lives.
import { memo, useEffect, useRef } from "react";
import { create } from "zustand";
import { useShallow } from "zustand/react/shallow";
import { secondEndpoint } from "../host";
import { useAliasStore } from "./aliasStore";
import { usePitStore } from "./pitStore";
import { useLiveRecordShown, useLiveRecordStore, type WellRecord } from "./liveRecord";
import { setShownAttribute, setShownText } from "../dashboard/shownText";
import {
  ACTIVE_PIT_MAX,
  PIT_TANKS,
  TANK,
  capacityChange,
  tankFill,
  tankReadout,
  type PitTank,
} from "./pitRules";
import { useFittedGrid } from "./fittedGrid";
import "./readouts.css";

type AnyState = Record<string, unknown>;

/** Scale maxima set by capacity messages, by record field. */
export const usePitMaxima = create<Record<string, number>>()(() => ({}));

/** Follows `pit_comms_channel`; the returned function stops. */
export function attachPitCapacities(endpoint = secondEndpoint("pit_comms_channel")): () => void {
  const listener = (event: MessageEvent) => {
    console.log("PitCommmsChannelReceiver received: ", event.data);
    const change = capacityChange(event.data);
    if (change) usePitMaxima.setState({ [change.pit]: change.max });
  };
  endpoint.addEventListener("message", listener);
  return () => endpoint.removeEventListener("message", listener);
}

/** Fills a tank's drawing and writes its readout for one record (null before the first). */
function showTank(tank: HTMLDivElement, field: string, max: number, record: WellRecord | null): void {
  const volume = record === null ? null : record[field];
  const fill = tankFill(volume, max);
  const rect = tank.querySelector<SVGRectElement>("[data-fill-height]");
  if (rect) {
    setShownAttribute(rect, "y", String(fill.y));
    setShownAttribute(rect, "height", String(fill.height));
    setShownAttribute(rect, "fill", fill.color);
    setShownAttribute(rect, "data-fill-height", String(fill.height));
  }
  const readout = tank.querySelector(".tank-readout");
  if (readout) setShownText(readout, tankReadout(volume));
}

const Tank = memo(function Tank({ tank }: { tank: PitTank }) {
  const stored = usePitStore((s) =>
    tank.capacityField ? Number((s as unknown as AnyState)[tank.capacityField]) : ACTIVE_PIT_MAX,
  );
  const max = usePitMaxima((s) => s[tank.field]) ?? stored;
  const label = useAliasStore((s) => String((s as unknown as AnyState)[`${tank.field}_alias`] ?? ""));
  // A record fills the drawing and writes the readout in place, without a render.
  const ref = useLiveRecordShown<HTMLDivElement>((element, record) =>
    showTank(element, tank.field, max, record),
  );
  // The first drawing has its fill already (as the dials have their needles).
  const record = useLiveRecordStore.getState().record;
  const first = tankFill(record === null ? null : record[tank.field], max);
  return (
    <div className="tank" data-tank={tank.field} title={label} ref={ref}>
      <div className="tank-label">{label}</div>
      <svg className="tank-drawing" viewBox="5 15 115 115" role="img" aria-label={label}>
        <rect x={TANK.x} y={TANK.y} width={TANK.width} height={TANK.height} fill="#1b1b1b" stroke="#9a9a9a" />
        <rect
          x={TANK.x}
          y={first.y}
          width={TANK.width}
          height={first.height}
          fill={first.color}
          data-fill-height={first.height}
        />
        <g fill="#d0d0d0" fontSize={11} fontFamily="Arial, Helvetica, sans-serif" dominantBaseline="central">
          <text x={70} y={30}>
            {max}
          </text>
          <text x={70} y={80}>
            {max / 2}
          </text>
          <text x={70} y={125}>
            0
          </text>
        </g>
      </svg>
      <div className="tank-readout" />
    </div>
  );
});

// A tank's name and readout lines and padding, its padding and border at the sides.
const TANK_SHAPE = { chrome: 46, sideChrome: 10, gap: 6, maxSize: 150, minColumns: 2 };

export function PitTanks() {
  const enabled = usePitStore(
    useShallow((s) =>
      PIT_TANKS.map((t) => (t.enableField ? (s as unknown as AnyState)[t.enableField] === true : true)),
    ),
  );
  useEffect(() => attachPitCapacities(), []);
  const shown = PIT_TANKS.filter((_, i) => enabled[i]);
  const ref = useRef<HTMLDivElement>(null);
  const { style } = useFittedGrid(ref, shown.length, TANK_SHAPE);
  return (
    <div className="tanks" data-readouts="pits" ref={ref} style={style}>
      {shown.map((tank) => (
        <Tank key={tank.field} tank={tank} />
      ))}
    </div>
  );
}
