// The chromatograph gas screen (window "pelmora"): the components as received, ratios from the received values,
// the zone text and the gas origin, and the time of the last message.
import { useChartConfigStore } from "../charts/chartConfigStore";
import {
  CHROMATOGRAPH_START,
  chromatographUpdate,
  clockText,
  componentText,
  totalGasText,
} from "./gasAnalysis";
import { useGasSummary } from "./useGasSummary";
import "./gas.css";

const COMPONENT_ROWS: readonly [string, string][] = [
  ["C1:", "methane_1"],
  ["C2:", "ethane_1"],
  ["C3:", "propane_1"],
  ["iC4:", "iso_butane_1"],
  ["nC4:", "normal_butane_1"],
  ["iC5:", "iso_pentane_1"],
  ["nC5:", "normal_pentane_1"],
];

export default function Pelmora() {
  const s = useGasSummary(CHROMATOGRAPH_START, chromatographUpdate);
  const gasUnit = useChartConfigStore((c) => c.gas_unit);
  const totalUnit = useChartConfigStore((c) => c.total_gas_unit);
  return (
    <main className="pelmora" data-screen="pelmora">
      <header className="pelmora-header" data-drag-region="">
        <h1>Pelmora™</h1>
        <span className="pelmora-clock" title="Last updated time" data-gas="updated">
          {clockText(s.updated)}
        </span>
      </header>
      <div className="pelmora-body">
        <div className="pelmora-components">
          {COMPONENT_ROWS.map(([label, member]) => (
            <div className="gas-row" key={label}>
              <span className="gas-label">{label}</span>
              <span className="gas-value" data-gas={label}>
                {componentText(s.components[member as keyof typeof s.components], gasUnit)}
              </span>
            </div>
          ))}
          <div className="gas-row">
            <span className="gas-label">C/Tot:</span>
            <span className="gas-value" data-gas="C/Tot:">
              {totalGasText(s.totalGas, totalUnit)}
            </span>
          </div>
        </div>
        <div className="pelmora-ratios">
          {s.ratios.map((r) => (
            <div className="gas-row" key={r.label}>
              <span className="gas-label">{r.label}</span>
              <span className="gas-value gas-value-green" data-gas={r.label}>
                {String(r.value)}
              </span>
            </div>
          ))}
        </div>
      </div>
      <footer className="pelmora-footer" data-gas="zone">
        {s.zone} - {s.origin}
      </footer>
    </main>
  );
}
