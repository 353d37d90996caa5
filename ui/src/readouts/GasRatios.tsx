// The gas ratio panel of the right column: components, total gas, the wetness / balance / character ratios with
// their interpretation, the light-gas ratios with the zone text, and the gas origin (rules in gasAnalysis.ts).
import { useEffect, useState } from "react";
import { useChartConfigStore } from "../charts/chartConfigStore";
import {
  PANEL_START,
  componentText,
  panelUpdate,
  relativeTime,
  totalGasText,
  type Component,
} from "./gasAnalysis";
import { useGasSummary } from "./useGasSummary";
import { PulsingSpan } from "../dashboard/steppedMotion";
import "./gas.css";

const BANNER_TITLE =
  "Using mud gas while drilling analysis to predict reservoir fluid characteristics in real-time";

const LEFT_COMPONENTS: readonly [string, string, Component][] = [
  ["• C1:", "Methane", "methane_1"],
  ["• C2:", "Ethane", "ethane_1"],
  ["• C3:", "Propane", "propane_1"],
  ["• iC4:", "Isobutane", "iso_butane_1"],
  ["• nC4:", "Normal Butane", "normal_butane_1"],
  ["• iC5:", "Iso Pentane", "iso_pentane_1"],
  ["• nC5:", "Normal Pentane", "normal_pentane_1"],
];

/** "N units ago", refreshed every second under a minute, every minute under an hour, then hourly. */
function SinceZoneChange({ time }: { time: number }) {
  const [now, setNow] = useState(() => Date.now());
  const { text, refreshMs } = relativeTime(now - time);
  useEffect(() => {
    const timer = setTimeout(() => setNow(Date.now()), refreshMs);
    return () => clearTimeout(timer);
  }, [now, refreshMs]);
  return <span title="Updated Time"> - Updated {text}</span>;
}

function Row({ label, title, value }: { label: string; title?: string; value: string }) {
  return (
    <div className="gas-row">
      <span className="gas-label" title={title}>
        {label}
      </span>
      <span className="gas-value" data-gas={label}>
        {value}
      </span>
    </div>
  );
}

export function GasRatios() {
  const s = useGasSummary(PANEL_START, panelUpdate);
  const gasUnit = useChartConfigStore((c) => c.gas_unit);
  const totalUnit = useChartConfigStore((c) => c.total_gas_unit);
  return (
    // The room the panel sizes its font to (gas.css).
    <div className="gas-room">
      <section className="gas-panel" data-readout="gasratio">
        <header className="gas-header">
          Pelmora™ Live Analysis
          {s.zoneTime !== null ? <SinceZoneChange time={s.zoneTime} /> : null}
        </header>
        <div className="gas-banner" title={BANNER_TITLE} data-gas="zone">
          <PulsingSpan className="gas-dot" periodMs={2000} lowOpacity={0.25} aria-hidden="true" />
          {s.zone} - {s.origin}
        </div>
        <div className="gas-banner" title={BANNER_TITLE} data-gas="interpretation">
          <PulsingSpan className="gas-dot" periodMs={2000} lowOpacity={0.25} aria-hidden="true" />
          {s.interpretation}
        </div>
        <div className="gas-columns">
          <div>
            {LEFT_COMPONENTS.map(([label, title, member]) => (
              <Row
                key={label}
                label={label}
                title={title}
                value={componentText(s.components[member], gasUnit)}
              />
            ))}
            <Row label="• TGas:" title="Total Gas 1" value={totalGasText(s.totalGas, totalUnit)} />
            <Row label="• WhR:" title="Wetness Ratio (Wh)" value={s.wh} />
            <Row label="• BhR:" title="Balance Ratio (Bh)" value={s.bh} />
            <div className="gas-row" />
          </div>
          <div>
            <Row label="• C1 / C2:" value={String(s.c1c2)} />
            <Row label="• C1 / C3:" value={String(s.c1c3)} />
            <Row label="• C1 / C4:" value={String(s.c1c4)} />
            <Row label="• C1 / iC4:" value={String(s.c1ic4)} />
            <Row label="• C1 / nC4:" value={String(s.c1nc4)} />
            <Row label="• C1 / C5:" value={String(s.c1c5)} />
            <Row label="• C2/Tg:" value={s.c2tg} />
            <Row label="• C3/Tg:" value={s.c3tg} />
            <Row label="• ChR:" value={s.ch} />
            <Row label="• FS:" title="Fluid Saturation" value={s.fs} />
          </div>
        </div>
        <footer className="gas-footer">
          Analysis is based on real-time data received from Chromatographs available in the mudlogging unit.
        </footer>
      </section>
    </div>
  );
}
