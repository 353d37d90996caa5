import { describe, expect, it } from "vitest";
import {
  COLOR_SWATCHES,
  INDICATOR_TEXTS,
  NoticeGate,
  RIG_ACTIVITY_NAMES,
  STRIP_BOXES,
  blockGaugeUpdate,
  blockPositionPercentage,
  drillingIndicators,
  elapsedRefreshInterval,
  elapsedWords,
  formatTotalGas,
  headerDepth,
  isActivePit,
  rigActivityName,
  roundTwoDecimals,
  totalGasUnitText,
  tripTankChoices,
  updatedText,
  verticalDepth,
} from "../../../../ui/src/dashboard/liveStatus";
import { roundTwoDecimals as unitsRound } from "../../../../ui/src/charts/units";

const SEC = 1000;
const MIN = 60 * SEC;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

describe("two-decimal rounding", () => {
  it("is the readout rule's one helper", () => {
    expect(roundTwoDecimals).toBe(unitsRound);
  });

  it.each([
    [1.005, 1.01],
    [-1.005, -1.01],
    [500.004, 500],
    [1234.565, 1234.57],
    [0.125, 0.13],
    [-0.125, -0.13],
    [2, 2],
    [0, 0],
  ])("%d → %d", (value, rounded) => {
    expect(roundTwoDecimals(value)).toBe(rounded);
  });

  it("header depths take numbers and numeric text; anything else is not a number, except TVD which is 0", () => {
    expect(headerDepth("1.005")).toBe(1.01);
    expect(headerDepth(12.345)).toBe(12.35);
    expect(headerDepth("abc")).toBeNaN();
    expect(headerDepth(undefined)).toBeNaN();
    expect(verticalDepth("abc")).toBe(0);
    expect(verticalDepth(undefined)).toBe(0);
    expect(verticalDepth("-1.005")).toBe(-1.01);
  });
});

describe("total gas", () => {
  it.each([
    [-999.25, "-999.25"],
    ["-999.25", "-999.25"],
    [12.34, "12.3"],
    [12.35, "12.4"],
    ["7", "7.0"],
    [0, "0.0"],
    ["N/A", "0.0"],
  ])("%j shows %s", (value, text) => {
    expect(formatTotalGas(value)).toBe(text);
  });

  it.each([
    ["units", " units"],
    ["percentage", " %"],
    ["ppm", " ppm"],
    ["other", ""],
  ])("unit %s reads %j", (unit, text) => {
    expect(totalGasUnitText(unit)).toBe(text);
  });
});

describe("rig activity", () => {
  it.each([
    ["7", "Condition and/or Circulate Mud"],
    [7, "Condition and/or Circulate Mud"],
    [0, "Undefined"],
    ["34", "Short Trip Out"],
    [35, ""],
    [-1, ""],
    ["abc", ""],
    [undefined, ""],
    [null, ""],
    ["", ""],
  ])("code %j shows %j", (code, name) => {
    expect(rigActivityName(code)).toBe(name);
  });

  it("has 35 names", () => {
    expect(RIG_ACTIVITY_NAMES).toHaveLength(35);
    expect(RIG_ACTIVITY_NAMES[20]).toBe("Drill Cement and/or Float Equipment");
  });
});

describe("drilling indicators", () => {
  const base = { top_drive_torque: 0, rotary_rpm: 0, weight_on_bit: 0, flow_in_annulus: 0, flow_in_riser: 0 };

  it.each([
    ["500.004 and 500.004 is on bottom", { measured_depth: 500.004, bit_depth: 500.004 }, { onBottom: true }],
    [
      "text and number compare as numbers",
      { measured_depth: "500.004", bit_depth: 500.004 },
      { onBottom: true },
    ],
    ["500.004 and 499.9 is off bottom", { measured_depth: 500.004, bit_depth: 499.9 }, { onBottom: false }],
    ["no depths is off bottom", {}, { onBottom: false }],
    [
      "torque 0, WOB 12: sliding, not rotating",
      { top_drive_torque: 0, weight_on_bit: 12 },
      { sliding: true, rotating: false },
    ],
    [
      "torque 0, WOB 12, rotary rpm 30: sliding and rotating",
      { top_drive_torque: 0, weight_on_bit: 12, rotary_rpm: 30 },
      { sliding: true, rotating: true },
    ],
    [
      "torque 5, WOB 12: rotating, not sliding",
      { top_drive_torque: 5, weight_on_bit: 12 },
      { sliding: false, rotating: true },
    ],
    ["WOB 0 is not sliding", { top_drive_torque: 0, weight_on_bit: 0 }, { sliding: false }],
    ["flow in annulus circulates", { flow_in_annulus: 300 }, { circulating: true }],
    ["flow in riser circulates", { flow_in_riser: "12" }, { circulating: true }],
    ["no flow does not", {}, { circulating: false }],
  ])("%s", (_, fields, expected) => {
    expect(drillingIndicators({ ...base, ...fields })).toMatchObject(expected);
  });

  it("texts and titles", () => {
    expect(INDICATOR_TEXTS.map((i) => [i.on.text, i.off.text])).toEqual([
      ["On Bottom", "Off Bottom"],
      ["Rotate (ON)", "Rotate (OFF)"],
      ["Sliding (ON)", "Sliding (OFF)"],
      ["Circulate (ON)", "Circulate (OFF)"],
    ]);
    expect(INDICATOR_TEXTS[0].on.title).toBe("Drill Bit is On-Bottom");
    expect(INDICATOR_TEXTS[3].off.title).toBe("Mud is not circulating");
  });
});

describe("block position gauge", () => {
  it.each([
    [60, 120, 50],
    [121, 120, 100],
    [0, 120, 0],
    [119.9, 120, 99],
    [240, 120, 200],
  ])("position %d of height %d gives %d %%", (position, height, percentage) => {
    expect(blockPositionPercentage(position, height)).toBe(percentage);
  });

  it("thumb is the integer part; text parses", () => {
    expect(blockGaugeUpdate("60.9", 120)).toEqual({ thumb: 60, percentage: 50 });
    expect(blockGaugeUpdate(121, "120")).toEqual({ thumb: 121, percentage: 100 });
  });

  it.each([["abc"], [undefined], [null], [""], [true]])(
    "%j does not parse: the gauge keeps its state",
    (v) => {
      expect(blockGaugeUpdate(v, 120)).toBeNull();
    },
  );

  it("a height that gives no percentage keeps the percentage but moves the thumb", () => {
    expect(blockGaugeUpdate(60, 0)).toEqual({ thumb: 60, percentage: null });
    expect(blockGaugeUpdate(60, "x")).toEqual({ thumb: 60, percentage: null });
  });
});

describe("updated time", () => {
  it.each([
    [0, "0 seconds ago"],
    [1 * SEC, "1 second ago"],
    [5 * SEC, "5 seconds ago"],
    [59 * SEC, "59 seconds ago"],
    [60 * SEC, "1 minute ago"],
    [2 * MIN, "2 minutes ago"],
    [HOUR, "1 hour ago"],
    [5 * HOUR, "5 hours ago"],
    [DAY, "1 day ago"],
    [3 * DAY, "3 days ago"],
    [7 * DAY, "1 week ago"],
    [14 * DAY, "2 weeks ago"],
    [30 * DAY, "1 month ago"],
    [90 * DAY, "3 months ago"],
    [365 * DAY, "1 year ago"],
    [800 * DAY, "2 years ago"],
  ])("%i ms reads %s", (ms, words) => {
    expect(elapsedWords(ms)).toBe(words);
  });

  it.each([
    [5 * SEC, SEC],
    [5 * MIN, MIN],
    [5 * HOUR, HOUR],
    [2 * DAY, 7 * DAY],
  ])("after %i ms it is redrawn every %i ms", (ms, interval) => {
    expect(elapsedRefreshInterval(ms)).toBe(interval);
  });

  it("reads N/A before the first record", () => {
    expect(updatedText(null, 5000)).toBe("N/A");
    expect(updatedText(1000, 4000)).toBe("3 seconds ago");
  });
});

describe("connection notice gate", () => {
  it("two disconnects 3 s apart pass once; a third at 12 s passes again", () => {
    const gate = new NoticeGate();
    expect(gate.pass(0)).toBe(true);
    expect(gate.pass(3_000)).toBe(false);
    expect(gate.pass(9_999)).toBe(false);
    expect(gate.pass(12_000)).toBe(true);
  });

  it("a connect clears the wait", () => {
    const gate = new NoticeGate();
    expect(gate.pass(0)).toBe(true);
    gate.clear();
    expect(gate.pass(1_000)).toBe(true);
  });
});

describe("tables", () => {
  it("36 swatches in order", () => {
    expect(COLOR_SWATCHES).toHaveLength(36);
    expect(COLOR_SWATCHES[0]).toBe("#4D4D4D");
    expect(COLOR_SWATCHES[14]).toBe("#cccccc");
    expect(COLOR_SWATCHES[35]).toBe("#AB149E");
  });

  it("the strip's boxes after rig activity", () => {
    expect(STRIP_BOXES.map((b) => b.name)).toEqual([
      "hook_load",
      "total_pit_volume",
      "active_rop_selector",
      "active_flow_selector",
      "surface_to_bit_strokes",
      "weight_on_bit",
      "rotary_rpm",
      "active_pump_rate_selector_1",
      "active_pump_rate_selector_2",
      "active_pump_rate_selector_3",
      "active_pit_volume",
      "active_pit_deviation",
      "activeTripTank1",
      "activeTripTank2",
      "active_pit_volume_selector_1",
      "active_pit_volume_selector_2",
      "active_pit_volume_selector_3",
      "active_mud_density_selector",
      "active_mud_temperature_selector",
      "active_pump_strokes_selector_1",
      "active_pump_strokes_selector_2",
      "active_pump_strokes_selector_3",
    ]);
    const pump = STRIP_BOXES.find((b) => b.name === "active_pump_rate_selector_2");
    expect(pump?.choices?.map((c) => c.text)).toEqual([
      "Pump 1 Rate",
      "Pump 2 Rate",
      "Pump 3 Rate",
      "Pump 4 Rate",
      "Total SPM Annulus",
    ]);
    expect(pump?.choiceSetter).toBe("setActivePumpRateSelector2");
  });

  it("trip tank 2 is listed only while active", () => {
    expect(tripTankChoices(true).map((c) => c.text)).toEqual([
      "Trip Tank 1",
      "Trip Tank 2",
      "Trip Tank Deviation",
    ]);
    expect(tripTankChoices(false).map((c) => c.text)).toEqual(["Trip Tank 1", "Trip Tank Deviation"]);
  });

  it.each([
    [["pit_1_volume", "pit_7_volume"], "pit_7_volume", true],
    [["pit_7"], "pit_7_volume", true],
    [[7], "pit_7_volume", true],
    [["pit_17_volume"], "pit_7_volume", false],
    ["pit_7_volume", "pit_7_volume", false],
    [["pit_1_volume"], "hook_load", false],
  ])("active pits %j mark %s: %s", (pits, field, marked) => {
    expect(isActivePit(pits, field)).toBe(marked);
  });
});
