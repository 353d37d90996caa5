import { describe, expect, it, vi } from "vitest";
import {
  CHROMATOGRAPH_START,
  PANEL_START,
  chromatographUpdate,
  clockText,
  componentText,
  interpretation,
  originText,
  panelUpdate,
  relativeTime,
  round1,
  totalGasText,
  zoneText,
} from "../../../ui/src/readouts/gasAnalysis";

vi.spyOn(console, "log").mockImplementation(() => {});

// The published worked example: a dry, thermogenic gas show.
const EXAMPLE = {
  total_gas: 1.26,
  methane_1: 500,
  ethane_1: 25,
  propane_1: 10,
  iso_butane_1: 2.5,
  normal_butane_1: 2.5,
  iso_pentane_1: 1,
  normal_pentane_1: 0.5,
  c2_to_total: 0.5,
  c3_to_total: 0.25,
};

describe("the gas ratio panel", () => {
  it("reads the worked example", () => {
    const s = panelUpdate(PANEL_START, EXAMPLE, 1000);
    expect(s).toMatchObject({
      wh: "7.7",
      bh: "31.8",
      ch: "0.7",
      fs: "-50.0",
      c1c2: 20,
      c1c3: 50,
      c1c4: 100,
      c1c5: 333.3,
      c1ic4: 200,
      c1nc4: 200,
      c2tg: "0.0462",
      c3tg: "0.0185",
      zone: "Dry Gas Zones",
      origin: "Thermogenic",
      zoneTime: 1000,
      totalGas: 1.3,
      interpretation: "Productive Gas. Density and wetness increases as two curves converge",
    });
  });

  it.each([
    ["methane 0", { methane_1: 0 }],
    ["methane the null number", { methane_1: -999.25 }],
    ["methane the null text", { methane_1: "-999.25" }],
    ["ethane the null number", { ethane_1: -999.25 }],
    ["methane missing", { methane_1: undefined }],
  ])("with %s shows N/A and keeps the rest, but total gas moves", (_, change) => {
    const before = panelUpdate(PANEL_START, EXAMPLE, 1000);
    const after = panelUpdate(before, { ...EXAMPLE, ...change, total_gas: 7.04 }, 2000);
    expect(after).toEqual({ ...before, interpretation: "N/A", zone: "N/A", totalGas: 7 });
  });

  it("counts a null component as 0 and shows what a zero denominator gives", () => {
    const s = panelUpdate(
      PANEL_START,
      {
        methane_1: 100,
        ethane_1: 10,
        propane_1: -999.25,
        iso_butane_1: 0,
        normal_butane_1: 0,
        iso_pentane_1: 0,
        normal_pentane_1: 0,
      },
      5,
    );
    expect(s).toMatchObject({
      c1c3: Infinity,
      c1c4: Infinity,
      bh: "Infinity",
      ch: "NaN",
      fs: "NaN",
      c2tg: "0.0909",
      components: { propane_1: -999.25 },
    });
  });

  it.each([
    [1.15, 1.2],
    [0.05, 0.1],
    [-999.25, -999.25],
    [Number.NaN, 0],
    [Infinity, Infinity],
    [-50.04, -50],
    ["12.345", 12.3],
  ])("round1(%s) is %s", (value, expected) => {
    expect(round1(value)).toBe(expected);
  });

  it.each([
    [500, "ppm", "500 ppm"],
    [500, "percentage", "0.05 %"],
    [500, "units", "2.5 units"],
    ["-999.25", "ppm", "-999.25 ppm"],
  ])("component %s in %s reads %s", (value, unit, text) => {
    expect(componentText(value, unit)).toBe(text);
  });

  it("shows total gas with one decimal and the total gas unit's suffix, unconverted", () => {
    expect(totalGasText(12.349, "percentage")).toBe("12.3 %");
    expect(totalGasText(12.349, "units")).toBe("12.3 units");
  });
});

describe("zone, origin and interpretation bands", () => {
  it.each([
    [4.9, 60, "Oil Bearing Zones", true],
    [5, 60, "Oil & Gas Condensate Zones", true],
    [18, 60, "Oil & Gas Condensate Zones", true],
    [20, 4, "Oil Bearing Zones", true],
    [60, 70, "before", false],
    [60, 30, "Dry Gas Zones", true],
  ])("C1/C2 %s then C1/C3 %s gives %s", (c1c2, c1c3, text, changed) => {
    expect(zoneText(c1c2, c1c3, "before")).toEqual({ text, changed });
  });

  it.each([
    [500.1, "Biogenic"],
    [499.9, "Thermogenic"],
    [500, "before"],
  ])("Bernard's ratio %s is %s", (b, text) => {
    expect(originText(b, "before")).toBe(text);
  });

  it.each([
    [0.3, 150, 0, "Light Dry Gas"],
    [0.3, 50, 0, "Very dry gas"],
    [5, 150, 0, "Gas. Density increases as Wh increases."],
    [10, 5, 0.3, "Gas Condensate & Wet Gas"],
    [10, 5, 0.8, "High Gravity / High GOR Oil"],
    [10, 5, 0.5, "Gas. Density increases as Wh increases."],
    [30, 20, 1, "Oil. Gravity decreases as the curves diverge"],
    [30, 5, 1, "Residual Oil"],
    [30, 50, 1, "Oil. Density increases with Wh."],
    [45, 5, 1, "Residual Oil."],
  ])("Wh %s, Bh %s, Ch %s reads %s", (wh, bh, ch, text) => {
    expect(interpretation(wh, bh, ch, "before")).toBe(text);
  });
});

describe("the chromatograph screen", () => {
  it("computes from the values as received, null markers included", () => {
    const s = chromatographUpdate(CHROMATOGRAPH_START, { ...EXAMPLE, methane_1: -999.25 }, 0);
    const ratio = (label: string) => s.ratios.find((r) => r.label === label)?.value;
    expect(ratio("C1/C2:")).toBe(-40);
    expect(ratio("C1/C4:")).toBe(-399.7);
    expect(ratio("C2/Total:")).toBe(0.4);
    expect(s.zone).toBe("Oil Bearing Zones");
    expect(s.origin).toBe("Thermogenic");
  });

  it("reads the worked example with C1/C4 over normal butane", () => {
    const s = chromatographUpdate(CHROMATOGRAPH_START, EXAMPLE, 0);
    expect(s.ratios.map((r) => r.value)).toEqual([20, 50, 200, 200, 200, 1000, 0.4, 0.2]);
    expect(s.zone).toBe("Dry Gas Zones");
  });

  it("shows the placeholder clock before the first message", () => {
    expect(clockText(null)).toBe("00:00:00 ??");
    expect(clockText(new Date(2026, 0, 1, 13, 5, 9).getTime())).toBe("01:05:09 PM");
    expect(clockText(new Date(2026, 0, 1, 0, 0, 0).getTime())).toBe("12:00:00 AM");
  });
});

describe("the relative updated time", () => {
  it.each([
    [0, "0 seconds ago", 1000],
    [1000, "1 second ago", 1000],
    [61_000, "1 minute ago", 60_000],
    [7_200_000, "2 hours ago", 3_600_000],
    [86_400_000, "1 day ago", 3_600_000],
  ])("%s ms reads %s", (ms, text, refreshMs) => {
    expect(relativeTime(ms)).toEqual({ text, refreshMs });
  });
});
