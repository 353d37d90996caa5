// The chartable parameters, in chart index order. The index is the position of a parameter's series and value
// axis in every chart panel, so the order must never change.

export interface ChartParameter {
  index: number;
  /** dash-separated key: series id, selector value, stored chart selection */
  key: string;
  /** series name */
  name: string;
  /** the alias store's initial label */
  defaultAlias: string;
}

/** Where a parameter's names depart from its underscore form. */
export interface ParameterDepartures {
  recordField?: string;
  historyArray?: string;
  /** recorded field the history array is built from, when not the record field */
  historySource?: string;
  aliasKey?: string;
  unitEntry?: string;
  rangeStem?: string;
}

type Row = readonly [index: number, key: string, name: string, defaultAlias: string];

/** Rows of a numbered family: `#` in key, name and alias stands for the running number. */
function family(
  firstIndex: number,
  from: number,
  to: number,
  key: string,
  name: string,
  alias: (n: number) => string,
) {
  const rows: Row[] = [];
  for (let n = from; n <= to; n++) {
    const at = String(n);
    rows.push([firstIndex + n - from, key.replace("#", at), name.replace("#", at), alias(n)]);
  }
  return rows;
}

const FAMILIES: readonly Row[] = [
  ...family(16, 1, 10, "pit-#-volume", "Pit # Volume", (n) => `Pit_${n}`),
  ...family(63, 11, 11, "pit-#-volume", "Pit # Volume", (n) => `Pit_${n}`),
  ...family(32, 12, 20, "pit-#-volume", "Pit # Volume", (n) => `Pit_${n}`),
  ...family(51, 1, 4, "pump-#-rate", "Pump # Rate", (n) => `Pmp_${n}_SPM`),
  ...family(57, 1, 4, "pump-#-strokes", "Pump # Strokes", (n) => `Pmp_${n}_Stks`),
  ...family(66, 1, 20, "pit-#-temperature", "Pit # Temperature", (n) =>
    n < 10 ? `Pit${n}Temp` : `Pit${n}Tmp`,
  ),
  ...family(86, 1, 20, "pit-#-density", "Pit # Density", (n) => `Pit${n}Wgt`),
  ...family(119, 1, 2, "cement-pump-#-spm", "Cement Pump # SPM", (n) => `Cem${n}SPM`),
  ...family(121, 1, 2, "cement-pump-#-strokes", "Cement Pump # Strokes", (n) => `Cem${n}Stks`),
  ...family(174, 1, 5, "hydrogen-sulfide-in-air-#", "Hydrogen Sulfide In Air #", (n) => `H2S_Air${n}`),
  ...family(179, 1, 5, "ambient-gas-in-air-#", "Ambient Gas In Air #", (n) => `Amb_Gas${n}`),
  ...family(184, 1, 4, "trip-pump-#-volume", "Trip Pump # Volume", (n) => `P${n}Volm`),
  ...family(188, 1, 4, "trip-pump-#-strokes", "Trip Pump # Strokes", (n) => `P${n}Trip`),
];

const SINGLES: readonly Row[] = [
  [0, "active-pit-volume", "Active Pit Volume", "Act_Pit_Vol"],
  [1, "hook-load", "Hook Load", "Hookload"],
  [2, "pump-pressure", "Pump Pressure", "PumpPres"],
  [3, "instant-rop", "Instant ROP", "Inst_ROP"],
  [4, "sample-depth", "Sample Depth", "Lag_Depth"],
  [5, "hole-depth", "Hole Depth", "HoleDepth"],
  [6, "flow-in-annulus", "Flow In Annulus", "Flow_Ann"],
  [7, "return-flow", "Return Flow", "ReturnFlow"],
  [8, "mud-density-out", "Mud Density Out", "MudWt.Out"],
  [9, "mud-temperature-out-sensor-1", "Mud Temperature Out", "Temp_Out_1"],
  [10, "rpm-top-drive", "RPM Top Drive", "RPMTopDrv"],
  [11, "top-drive-torque", "Top Drive Torque", "TopDrvTorqu"],
  [12, "total-gas-sensor-1", "Total Gas", "Total_Gas_1"],
  [13, "block-position", "Block Position", "Block_Pos"],
  [14, "average-rop", "Average ROP", "Avg_ROP"],
  [15, "weight-on-bit", "Weight On Bit", "WOB"],
  [26, "trip-tank-1-volume", "Trip Tank 1 Volume", "TripTnk1"],
  [27, "trip-tank-2-volume", "Trip Tank 2 Volume", "TripTnk2"],
  [28, "mud-density-in", "Mud Density In", "MudWt.In"],
  [29, "mud-temperature-in", "Mud Temperature In", "Temp_In"],
  [30, "mud-chlorides-in", "Chloride In", "ChlrsIn"],
  [31, "mud-chlorides-out", "Chloride Out", "ChlrsOut"],
  [41, "casing-pressure", "Casing Pressure", "CasePres"],
  [42, "standpipe-pressure", "Standpipe Pressure", "StdPipePres"],
  [43, "choke-line-pressure", "Choke Line Pressure", "ChokPres"],
  [44, "kill-line-pressure", "Kill Line Pressure", "KilPress"],
  [45, "cement-line-pressure", "Cement Line Pressure", "CemPress"],
  [46, "surface-to-bit-volume", "Surface To Bit Volume", "DownVolm"],
  [47, "surface-to-bit-strokes", "Surface To Bit Strokes", "DownStks"],
  [48, "flow-in-riser", "Flow In Riser", "Flow_Risr"],
  [49, "bottoms-up-volume", "Bottoms Up Volume", "UpVolm"],
  [50, "bottoms-up-strokes", "Bottoms Up Strokes", "UpStks"],
  [55, "total-spm-annulus", "Total SPM Annulus", "TotAnnlSPM"],
  [56, "rotary-rpm", "Rotary RPM", "Rot_RPM"],
  [61, "total-strokes-annulus", "Total Strokes Annulus", "StksAnnl"],
  [62, "total-strokes-riser", "Total Strokes Riser", "StksRisr"],
  [64, "mud-temperature-out-sensor-2", "Mud Temperature Out Sensor 2", "Temp_Out_2"],
  [65, "total-gas-sensor-2", "Total Gas 2", "Total_Gas_2"],
  [106, "methane-1", "C1 - Methane", "C1_1"],
  [107, "ethane-1", "C2 - Ethane", "C2_1"],
  [108, "propane-1", "C3 - Propane", "C3_1"],
  [109, "iso-butane-1", "IC4 - Iso-Butane", "IC4_1"],
  [110, "normal-butane-1", "NC4 - Normal-Butane", "NC4_1"],
  [111, "iso-pentane-1", "IC5 - Iso-Pentane", "IC5_1"],
  [112, "normal-pentane-1", "NC5 - Normal-Pentane", "NC5_1"],
  [113, "d-exponent", "D-Exponent", "DxC"],
  [114, "vertical-sample-depth", "Vertical Sample Depth", "Lag_Vert"],
  [115, "rpm-rotary-table", "RPM Rotary Table", "RPMRoTable"],
  [116, "bit-rpm", "Bit RPM", "Bit_RPM"],
  [117, "torque-force-top-drive", "Torque Force Top Drive", "TopTrqFr"],
  [118, "torque-force-rotary-table", "Torque Force Rotary Table", "TrqForce"],
  [123, "cement-total-spm", "Cement Total SPM", "CemTtlSP"],
  [124, "cement-total-strokes", "Cement Total Strokes", "CemTtlSt"],
  [125, "bit-hydraulic-horsepower", "Bit Hydraulic Horsepower", "BitHHP"],
  [126, "pump-hydraulic-horsepower", "Pump Hydraulic Horsepower", "PumpHHP"],
  [127, "plastic-viscosity", "Plastic Viscosity", "PV"],
  [128, "pressure-loss-surface", "Pressure Loss Surface", "Surf_Loss"],
  [129, "pressure-loss-pipe", "Pressure Loss Pipe", "Pipe_Loss"],
  [130, "pressure-loss-casing", "Pressure Loss Casing", "Case_Loss"],
  [131, "pressure-loss-open-hole", "Pressure Loss Open Hole", "Open_Loss"],
  [132, "pressure-loss-total", "Pressure Loss Total", "TotlLoss"],
  [133, "bit-circulating-pressure", "Bit Circulating Pressure", "BitPress"],
  [134, "casing-circulating-pressure", "Casing Cir. Press.", "CasePres"],
  [135, "ecd-at-bit", "ECD @ Bit", "ECD_Bit"],
  [136, "ecd-at-casing-shoe", "ECD @ Casing Shoe", "ECD_Shoe"],
  [137, "bit-impact-force", "Bit Impact Force", "BitImp"],
  [138, "hydrostatic-pressure", "Hydrostatic Pressure", "HrdrPres"],
  [139, "velocity-at-collars", "Velocity @ Collars", "Vel@Colr"],
  [140, "critical-velocity", "Critical Velocity", "Crit_Vel"],
  [141, "bit-run-distance", "Bit Run Distance", "Bit_Run"],
  [142, "total-bit-revolutions", "Total Bit Revolutions", "Bit_Revs"],
  [143, "total-pit-volume", "Total Pit Volume", "Total_Pit"],
  [144, "block-velocity", "Block Velocity", "Block_Vel"],
  [145, "yield-point", "Yield Point", "YP"],
  [146, "gas-attenuation", "Gas Attenuation", "Gas_Attn"],
  [147, "pipe-volume", "Pipe Volume", "Pipe_Vol"],
  [148, "pipe-displacement", "Pipe Displacement", "Pipe_Disp"],
  [149, "washout", "Washout", "Washout"],
  [150, "run-speed", "Run Speed", "RunSpd"],
  [151, "average-run-speed", "Average Run Speed", "AvgRun"],
  [152, "calculated-displacement", "Calculated Displacement", "CalcDisp"],
  [153, "measured-displacement", "Measured Displacement", "MeasDisp"],
  [154, "gain-loss", "Gain Loss", "G/L(+/-)"],
  [155, "total-gain-loss", "Total Gain Loss", "Ttl.G/L(+/-)"],
  [156, "total-calculated-displacement", "Total Calculated Displacement", "TCalcDis"],
  [157, "total-measured-displacement", "Total Measured Displacement", "TMeasDis"],
  [158, "swab-surge-at-bit", "Swab Surge at Bit", "S/S@Bit"],
  [159, "maximum-swab-surge-at-bit", "Maximum Swab Surge at Bit", "MxS/Sbit"],
  [160, "swab-surge-at-casing", "Swab Surge at Casing", "S/S@Case"],
  [161, "maximum-swab-surge-at-casing", "Maximum Swab Surge at Casing", "MxS/Scas"],
  [162, "returns-destination", "Returns Destination", "RtnsDest"],
  [163, "hydrogen-sulfide", "Hydrogen Sulfide", "H2S"],
  [164, "carbon-dioxide", "Carbon Dioxide", "CO2"],
  [165, "delta-temperature-1", "Delta Temperature 1", "DeltaT1"],
  [166, "delta-temperature-2", "Delta Temperature 2", "DeltaT2"],
  [167, "temperature-gradient-1", "Temperature Gradient 1", "TGrad1"],
  [168, "temperature-gradient-2", "Temperature Gradient 2", "TGrad2"],
  [169, "pdc-bit", "PDC Bit", "PDC"],
  [170, "delta-lag", "Delta Lag", "DeltaLag"],
  [171, "mechanical-specific-energy", "Mechanical Specific Energy", "MSE"],
  [172, "gamma-ray-mwd", "Gamma Ray MWD", "GammaMWD"],
  [173, "resistivity-mwd", "Resistivity MWD", "ResisMWD"],
  [192, "bit-depth", "Bit Depth", "Bit_Depth"],
  [193, "active-pit-deviation", "Active Pit Deviation", "Act_Pit_Dev"],
  [194, "trip-tank-deviation", "Trip Tank Deviation", "TripTnkDev"],
  [195, "rotary-torque", "Rotary Torque", "Torque"],
];

export const DEPARTURES: Readonly<Record<string, ParameterDepartures>> = {
  "hole-depth": { recordField: "measured_depth", unitEntry: "measured_depth" },
  "mud-temperature-out-sensor-1": {
    historyArray: "mud_temperature_out_sensor_one_array",
    unitEntry: "mud_temperature_out",
    rangeStem: "mud_temperature_out",
  },
  "total-gas-sensor-1": {
    historyArray: "total_gas_sensor_one_array",
    aliasKey: "total_gas_alias",
    unitEntry: "total_gas",
    rangeStem: "total_gas",
  },
  "mud-temperature-out-sensor-2": {
    historyArray: "mud_temperature_out_sensor_two_array",
    unitEntry: "mud_temperature_out",
  },
  "total-gas-sensor-2": { historyArray: "total_gas_sensor_two_array", unitEntry: "total_gas" },
  "methane-1": { unitEntry: "methane" },
  "ethane-1": { unitEntry: "ethane" },
  "propane-1": { unitEntry: "propane" },
  "iso-butane-1": { unitEntry: "iso_butane" },
  "normal-butane-1": { unitEntry: "normal_butane" },
  "iso-pentane-1": { unitEntry: "iso_pentane" },
  "normal-pentane-1": { unitEntry: "normal_pentane" },
  "torque-force-top-drive": { recordField: "top_drive_torque_force" },
  // Live points come from the record's own field; recorded history has only the rotary torque force.
  "torque-force-rotary-table": { historySource: "rotary_torque_force" },
};

export const CHART_PARAMETERS: readonly ChartParameter[] = [...FAMILIES, ...SINGLES]
  .map(([index, key, name, defaultAlias]) => ({ index, key, name, defaultAlias }))
  .sort((a, b) => a.index - b.index);

const INDEX_BY_KEY: ReadonlyMap<string, number> = new Map(CHART_PARAMETERS.map((p) => [p.key, p.index]));

/** `hook-load` → `hook_load`: a plain character replacement. */
export function underscoreOf(key: string): string {
  return key.replaceAll("-", "_");
}

/** Chart index of a parameter key, or -1 for a key that is not chartable. */
export function indexOfKey(key: string): number {
  return INDEX_BY_KEY.get(key) ?? -1;
}

export function recordFieldOf(key: string): string {
  return DEPARTURES[key]?.recordField ?? underscoreOf(key);
}

export function historyArrayOf(key: string): string {
  return DEPARTURES[key]?.historyArray ?? `${underscoreOf(key)}_array`;
}

/** Recorded field that the parameter's history array is built from. */
export function historySourceOf(key: string): string {
  return DEPARTURES[key]?.historySource ?? recordFieldOf(key);
}

export function aliasKeyOf(key: string): string {
  return DEPARTURES[key]?.aliasKey ?? `${underscoreOf(key)}_alias`;
}

export function unitEntryOf(key: string): string {
  return DEPARTURES[key]?.unitEntry ?? underscoreOf(key);
}

/** Stem of the parameter's `_min` / `_max` fields in the series range store. */
export function rangeStemOf(key: string): string {
  return DEPARTURES[key]?.rangeStem ?? underscoreOf(key);
}
