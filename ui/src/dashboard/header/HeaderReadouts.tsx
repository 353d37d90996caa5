// The six header readouts of the dashboard: hole depth, TVD, bit depth, lag depth, block position and
// total gas. Each shows its value in large text in its colour over a header bar with label and unit; a right
// click opens the colour picker; the total gas box has a "▼" menu for the sensor.
import { useRef, type ReactNode } from "react";
import { useFittedText } from "../fittedText";
import type { ColorBoxField } from "../../readouts/colorBoxStore";
import { useLiveValuesStore } from "../../history/liveValuesStore";
import { useChartConfigStore } from "../../charts/chartConfigStore";
import { readout } from "../../charts/units";
import { TOTAL_GAS_CHOICES, formatTotalGas, totalGasUnitText } from "../liveStatus";
import { useLiveStatusStore } from "../liveStatusStore";
import { useColorBoxPicker } from "./ColorPicker";
import { ChoiceMenu } from "./ChoiceMenu";
import { shown, useLabel, useLiveValue, useUnitSystem } from "./hooks";
import "./liveStatus.css";

interface BoxFrameProps {
  name: string;
  colorField: ColorBoxField;
  pickerWidth: number;
  value: string;
  label: string;
  unit: string;
  menu?: ReactNode;
}

function ReadoutBox({ name, colorField, pickerWidth, value, label, unit, menu }: BoxFrameProps) {
  const { color, ref, onContextMenu, picker } = useColorBoxPicker(colorField, pickerWidth);
  const valueRef = useRef<HTMLDivElement>(null);
  useFittedText(valueRef, value); // a value too wide for its box is drawn smaller, never cut
  return (
    <div className="ls-header-box" data-box={name} ref={ref} onContextMenu={onContextMenu}>
      {menu}
      <div className="ls-header-value" style={{ color }} data-readout={name} ref={valueRef}>
        {value}
      </div>
      <div className="ls-header-bar" style={{ background: color }}>
        {label} ({unit.trim()})
      </div>
      {picker}
    </div>
  );
}

const DEPTHS = [
  { name: "measured_depth", label: "hole_depth", colorField: "holeDepthColorBox", pickerWidth: 200 },
  { name: "vertical_depth", label: "vertical_depth", colorField: "tvdColorBox", pickerWidth: 140 },
  { name: "bit_depth", label: "bit_depth", colorField: "bitDepthColorBox", pickerWidth: 140 },
  { name: "sample_depth", label: "sample_depth", colorField: "lagDepthColorBox", pickerWidth: 140 },
] as const;

function DepthBox({ box }: { box: (typeof DEPTHS)[number] }) {
  const value = useLiveStatusStore((s) => s[box.name]);
  const units = useUnitSystem();
  const label = useLabel(box.label);
  const shownValue = readout(value, box.name, units);
  return (
    <ReadoutBox
      name={box.name}
      colorField={box.colorField}
      pickerWidth={box.pickerWidth}
      value={shown(shownValue.value)}
      label={label}
      unit={shownValue.unit}
    />
  );
}

function BlockPositionBox() {
  const value = useLiveValue("block_position");
  const units = useUnitSystem();
  const label = useLabel("block_position");
  const shownValue = readout(value, "block_position", units);
  return (
    <ReadoutBox
      name="block_position"
      colorField="blockPositionColorBox"
      pickerWidth={140}
      value={shown(shownValue.value)}
      label={label}
      unit={shownValue.unit}
    />
  );
}

function TotalGasBox() {
  const selector = useLiveValuesStore((s) => s.total_gas_selector);
  const second = selector === "total_gas_sensor_2";
  const value = useLiveStatusStore((s) => (second ? s.total_gas_sensor_2 : s.total_gas_sensor_1));
  const unit = useChartConfigStore((s) => s.total_gas_unit);
  const label = useLabel(second ? "total_gas_sensor_2" : "total_gas");
  return (
    <ReadoutBox
      name="total_gas"
      colorField="totalGasColorBox"
      pickerWidth={140}
      value={formatTotalGas(value)}
      label={label}
      unit={totalGasUnitText(unit)}
      menu={
        <ChoiceMenu
          name="total_gas"
          choices={TOTAL_GAS_CHOICES}
          current={selector}
          onChoose={(v) => useLiveValuesStore.getState().setTotalGasSelector(v)}
        />
      }
    />
  );
}

/** The header row's six readouts, in order; each takes one grid column of the row it is placed in. */
export function HeaderReadouts() {
  return (
    <div className="ls-header-readouts">
      {DEPTHS.map((box) => (
        <DepthBox key={box.name} box={box} />
      ))}
      <BlockPositionBox />
      <TotalGasBox />
    </div>
  );
}

export default HeaderReadouts;
