// The three time-log chart panels side by side: a header of six series slots above a tall plot area that
// scrolls, the three scrolling together.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { ColorPicker } from "../dashboard/header/ColorPicker";
import { useRoomAboveBottomBar } from "../dashboard/shell/roomAboveBottomBar";
import { useAliasStore } from "../readouts/aliasStore";
import { chartSelectorOptions } from "./catalogue";
import { useChartConfigStore } from "./chartConfigStore";
import {
  ChartPanel,
  PLOT_AREA_HEIGHT,
  PLOT_VIEW_HEIGHT,
  axisRange,
  selectionField,
  slotColor,
} from "./chartPanel";
import type { ChartPanelsRuntime } from "./chartPanelsRuntime";
import { useChartOneColorStore, useChartThreeColorStore, useChartTwoColorStore } from "./panelColorStore";
import { sortSelectorOptions } from "./panelRules";
import { useSeriesRangeStore } from "./seriesRangeStore";
import { startWindowChartPanels } from "./windowCharts";
import { themeBackground, type ChartTheme } from "./timeLogPlot";
import "./chartPanels.css";

const COLOR_STORES = {
  1: useChartOneColorStore,
  2: useChartTwoColorStore,
  3: useChartThreeColorStore,
} as const;
const SLOTS = [0, 1, 2, 3, 4, 5];

function useSlotColor(model: ChartPanel, slot: number): string {
  // Re-read on every change of the panel's colour store; one field is compared, so other slots do not redraw.
  const store = COLOR_STORES[model.panel] as unknown as (select: (state: unknown) => string) => string;
  return store(() => slotColor(model.panel, slot));
}

function RangeInput({
  model,
  slot,
  which,
  value,
  other,
}: {
  model: ChartPanel;
  slot: number;
  which: "min" | "max";
  value: number;
  other: () => number;
}) {
  // The slot's row gives a new input when the stored range changes, so the entered text starts again from it.
  const [placeholder, setPlaceholder] = useState(String(value));
  const onKeyUp = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    const entered = Number(event.currentTarget.value);
    if (event.currentTarget.value.trim() === "" || !Number.isFinite(entered)) return;
    if (which === "min") model.setRange(slot, entered, other());
    else model.setRange(slot, other(), entered);
    setPlaceholder(String(entered));
  };
  return (
    <input
      className={`chart-range chart-range-${which}`}
      type="number"
      aria-label={which === "min" ? "Minimum" : "Maximum"}
      defaultValue={Math.trunc(value)}
      placeholder={placeholder}
      onKeyUp={onKeyUp}
      data-range={which}
    />
  );
}

function SlotRow({
  model,
  slot,
  options,
}: {
  model: ChartPanel;
  slot: number;
  options: { value: string; label: string }[];
}) {
  const field = selectionField(model.panel, slot);
  const selected = useChartConfigStore((s) => String((s as unknown as Record<string, unknown>)[field] ?? ""));
  const color = useSlotColor(model, slot);
  const min = useSeriesRangeStore(() => (selected ? axisRange(selected).min : 0));
  const max = useSeriesRangeStore(() => (selected ? axisRange(selected).max : 100));
  const atFocus = useRef(selected);
  // The colour popover hangs under the selector it was opened from.
  const [pickAnchor, setPickAnchor] = useState<Element | null>(null);
  const minRef = useRef<HTMLDivElement>(null);
  const maxRef = useRef<HTMLDivElement>(null);
  const inputValue = (holder: HTMLDivElement | null, fallback: number) => {
    const v = Number(holder?.querySelector("input")?.value);
    return Number.isFinite(v) ? v : fallback;
  };
  return (
    <div className="chart-slot" data-slot={slot + 1}>
      <div ref={minRef} className="chart-cell-min">
        <RangeInput
          key={`${selected}:${min}`}
          model={model}
          slot={slot}
          which="min"
          value={min}
          other={() => inputValue(maxRef.current, max)}
        />
      </div>
      <div className="chart-cell-select">
        <select
          className="chart-select"
          aria-label={`Chart ${model.panel} series ${slot + 1}`}
          style={{ background: color }}
          value={selected}
          onFocus={() => (atFocus.current = selected)}
          onChange={(event) => {
            model.select(slot, event.target.value, atFocus.current);
            event.target.blur();
          }}
          // The selection changes by mouse only.
          onKeyDown={(event) => event.preventDefault()}
          onContextMenu={(event) => {
            event.preventDefault();
            setPickAnchor(event.currentTarget);
          }}
        >
          {selected === "" ? <option value="" /> : null}
          {options.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
        {pickAnchor ? (
          <ColorPicker
            anchor={pickAnchor}
            color={color}
            onChange={(c) => model.setColor(slot, c)}
            onClose={() => setPickAnchor(null)}
          />
        ) : null}
      </div>
      {/* The value's own box fills the cell with the cell's white: changing text inside a clip then leaves the
          page's layers as they are (a bare text of changing width has the engine work them out again). */}
      <span className="chart-readout">
        <span
          className="chart-readout-text"
          style={{ color }}
          ref={(el) => model.setReadoutElement(slot, el)}
        />
      </span>
      <div ref={maxRef} className="chart-cell-max">
        <RangeInput
          key={`${selected}:${max}`}
          model={model}
          slot={slot}
          which="max"
          value={max}
          other={() => inputValue(minRef.current, min)}
        />
      </div>
    </div>
  );
}

// The least plot worth showing; below it the dashboard scrolls.
const MIN_VIEW_HEIGHT = 300;

function PanelView({
  model,
  onScroll,
  scrollRef,
}: {
  model: ChartPanel;
  onScroll(top: number): void;
  scrollRef(element: HTMLDivElement | null): void;
}) {
  const aliases = useAliasStore((s) => s);
  const options = useMemo(() => sortSelectorOptions(chartSelectorOptions()), [aliases]); // eslint-disable-line react-hooks/exhaustive-deps
  const theme = useChartConfigStore((s) => String(s.chart_theme)) as ChartTheme;
  const diff = useChartConfigStore((s) => s.disableChartDiff === true);
  const viewRef = useRef<HTMLDivElement>(null);
  const tooltipRef = useRef<HTMLDivElement>(null);
  const scrollerRef = useRef<HTMLDivElement>(null);
  const [narrow, setNarrow] = useState(false);
  // 850 px where the window has room for it, else what is left above the bottom bar.
  const viewHeight = useRoomAboveBottomBar(scrollerRef, MIN_VIEW_HEIGHT, PLOT_VIEW_HEIGHT, PLOT_VIEW_HEIGHT);
  useEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    model.attach(view, Math.max(1, Math.floor(view.clientWidth)));
    model.setTooltipElement(tooltipRef.current);
    setNarrow(isNarrowChart(view.clientWidth));
    const observer = new ResizeObserver(() => {
      model.resize(Math.max(1, Math.floor(view.clientWidth)), Math.max(1, Math.floor(view.clientHeight)));
      setNarrow(isNarrowChart(view.clientWidth));
    });
    observer.observe(view);
    return () => {
      observer.disconnect();
      model.setTooltipElement(null);
      model.detach();
    };
  }, [model]);
  return (
    <div
      className="chart-panel"
      id={model.id}
      data-panel={model.panel}
      data-narrow={narrow || undefined}
      ref={(el) => model.setPanelElement(el)}
    >
      <div className={diff ? "chart-header chart-header-diff" : "chart-header"}>
        {SLOTS.map((slot) => (
          <SlotRow key={slot} model={model} slot={slot} options={options} />
        ))}
      </div>
      <div
        className="chart-scroll"
        ref={(element) => {
          scrollerRef.current = element;
          scrollRef(element);
        }}
        style={{ height: viewHeight, background: themeBackground(theme) }}
        onScroll={(event) => onScroll(event.currentTarget.scrollTop)}
        onMouseLeave={() => model.hideTooltip()}
      >
        <div className="chart-view" ref={viewRef} style={{ height: viewHeight }}>
          <div className="chart-tooltip" ref={tooltipRef} hidden />
        </div>
        <div style={{ height: PLOT_AREA_HEIGHT - viewHeight }} />
      </div>
    </div>
  );
}

/**
 * A chart this narrow (1366 px with the side parameter panel) gives its series names the room of the limits.
 * Measured here rather than by a container query: a container makes the engine lay out the headers again
 * with each record's new readouts.
 */
export const NARROW_CHART_PX = 340;
const isNarrowChart = (width: number) => width > 0 && width <= NARROW_CHART_PX;

export function ChartPanels() {
  const [runtime, setRuntime] = useState<ChartPanelsRuntime | null>(null);
  const scrollers = useRef<(HTMLDivElement | null)[]>([null, null, null]);
  useEffect(() => {
    const started = startWindowChartPanels();
    // The runtime starts workers and timers, so it is made here, once the panels are on screen, and not while
    // rendering.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setRuntime(started);
    return () => started.stop();
  }, []);
  if (!runtime) return SLOTS.slice(0, 3).map((i) => <div key={i} />);
  // The three plot areas scroll together.
  const scrolled = (from: number, top: number) => {
    runtime.panels.forEach((panel, i) => {
      panel.scrollTo(top);
      const other = scrollers.current[i];
      if (i !== from && other && other.scrollTop !== top) other.scrollTop = top;
    });
  };
  return (
    <>
      {runtime.panels.map((panel, i) => (
        <PanelView
          key={panel.id}
          model={panel}
          onScroll={(top) => scrolled(i, top)}
          scrollRef={(el) => {
            scrollers.current[i] = el;
          }}
        />
      ))}
    </>
  );
}
