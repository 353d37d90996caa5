// The readouts' value, label and unit rules, and the figures of gauges, tanks and the well information block.
import { describe, expect, it } from "vitest";
import { UnitTable } from "../../../ui/src/charts/units";
import {
  CARD_CHANGER_MENU,
  CARD_MENU,
  cardDisplay,
  cardLabelKey,
  isDisplayable,
} from "../../../ui/src/readouts/cardRules";
import { gaugeSpec, needleFraction, scaleLabels } from "../../../ui/src/readouts/gaugeRules";
import { GAUGE_DEFAULTS } from "../../../ui/src/readouts/gaugeStore";
import { capacityChange, tankFill, tankReadout } from "../../../ui/src/readouts/pitRules";
import { percentCompleted, standsInHole } from "../../../ui/src/readouts/wellInfoRules";
import { logoSource } from "../../../ui/src/dashboard/shell/logoSource";
import { readableOn, textColorOn } from "../../../ui/src/readouts/readoutLook";

/** A unit table whose entry `name` has factor `factor` (the built-in factors may all be 1). */
function tableWith(name: string, factor: number, metric = "m-unit"): UnitTable {
  const table = new UnitTable();
  table.applyUnitsUpdate({
    [name]: { english_unit: "e-unit", metric_unit: metric, conversion_factor: factor },
  });
  return table;
}

describe("a card's value", () => {
  const english = new UnitTable();
  it.each([
    // name, record, key, shown text
    ["hook load as received", { hook_load: 123.456 }, "hook_load", "123.456"],
    ["numeric text read as a number", { hook_load: "42.5" }, "hook_load", "42.5"],
    ["the null marker shown like any number", { hook_load: -999.25 }, "hook_load", "-999.25"],
    ["the null marker as text", { hook_load: "-999.25" }, "hook_load", "-999.25"],
    ["hook load missing", {}, "hook_load", "NaN"],
    ["hook load not a number", { hook_load: "N/A" }, "hook_load", "NaN"],
    ["weight on bit missing", {}, "weight_on_bit", "0"],
    ["weight on bit not a number", { weight_on_bit: "abc" }, "weight_on_bit", "0"],
    ["block position missing", {}, "block_position", "80"],
    ["block position 0", { block_position: 0 }, "block_position", "80"],
    ["block position text", { block_position: "x" }, "block_position", "80"],
    ["block position 35.5", { block_position: 35.5 }, "block_position", "35.5"],
    ["hole depth reads measured_depth", { measured_depth: 9000, hole_depth: 1 }, "hole_depth", "9000"],
    ["lag depth reads sample_depth", { sample_depth: 8800 }, "lag_depth", "8800"],
    ["top drive torque force", { top_drive_torque_force: 17 }, "torque_force_top_drive", "17"],
    ["cement line pressure", { cement_pressure: 310 }, "cement_line_pressure", "310"],
    ["time text as received", { in_slips_time: "1:25" }, "in_slips_time", "1:25"],
    ["pit 7 volume missing", {}, "pit_7_volume", "NaN"],
    ["yield point 0", { yield_point: 0 }, "yield_point", "0"],
  ])("%s", (_, record, key, text) => {
    expect(cardDisplay(record, key, "English", "ppm", english).text).toBe(text);
  });

  it.each([
    ["a number", "hook_load", "0"],
    ["a time", "lag_time", "0:00"],
    ["block position", "block_position", "0"],
  ])("before the first record shows %s as its start value", (_, key, text) => {
    expect(cardDisplay(null, key, "English", "ppm", english).text).toBe(text);
  });

  it.each([
    ["hook load × 2", "hook_load", "hook_load", { hook_load: 123.456 }, 2, "246.91"],
    ["half up at the second decimal", "hook_load", "hook_load", { hook_load: 0.5025 }, 2, "1.01"],
    ["negative", "hook_load", "hook_load", { hook_load: -1.005 }, 1, "-1.01"],
    [
      "hole depth uses the measured depth entry",
      "hole_depth",
      "measured_depth",
      { measured_depth: 10 },
      0.3048,
      "3.05",
    ],
    [
      "temperature sensor 2 uses mud_temperature_out",
      "mud_temperature_out_sensor_2",
      "mud_temperature_out",
      { mud_temperature_out_sensor_2: 100 },
      0.5,
      "50",
    ],
    ["top drive rpm uses bit_rpm", "rpm_top_drive", "bit_rpm", { rpm_top_drive: 60 }, 2, "120"],
    [
      "kill line pressure uses pump_pressure",
      "kill_line_pressure",
      "pump_pressure",
      { kill_line_pressure: 100 },
      6.895,
      "689.5",
    ],
    ["pit 15 uses pit 11's entry", "pit_15_volume", "pit_11_volume", { pit_15_volume: 10 }, 0.159, "1.59"],
    ["missing stays NaN", "hook_load", "hook_load", {}, 2, "NaN"],
    [
      "time text that is no number stays as received",
      "in_slips_time",
      "in_slips_time",
      { in_slips_time: "1:25" },
      2,
      "1:25",
    ],
  ])("Metric: %s", (_, key, entry, record, factor, text) => {
    const shown = cardDisplay(record, key, "Metric", "ppm", tableWith(entry, factor));
    expect(shown.text).toBe(text);
    expect(shown.unit).toBe("m-unit");
  });

  it("Metric shows the catalogue's metric unit, English its English unit", () => {
    const table = tableWith("hook_load", 4.448, "kdn");
    expect(cardDisplay({ hook_load: 1 }, "hook_load", "English", "ppm", table)).toMatchObject({
      text: "1",
      unit: "e-unit",
    });
    expect(cardDisplay({ hook_load: 1 }, "hook_load", "Metric", "ppm", table)).toMatchObject({
      text: "4.45",
      unit: "kdn",
    });
  });

  it.each([
    ["ppm", "250", "ppm"],
    ["percentage", "0.025", "%"],
    ["units", "1.25", "units"],
  ])("gas in %s: methane 250 ppm shows %s", (gasUnit, text, unit) => {
    for (const system of ["English", "Metric"]) {
      expect(cardDisplay({ methane_1: 250 }, "methane_1", system, gasUnit)).toMatchObject({ text, unit });
    }
  });

  it("repeats the unit after the value for bottoms-up strokes only", () => {
    const table = tableWith("bottoms_up_strokes", 1, "stks");
    expect(cardDisplay({ bottoms_up_strokes: 1200 }, "bottoms_up_strokes", "Metric", "ppm", table).text).toBe(
      "1200 stks",
    );
  });
});

describe("a card's label and what it can show", () => {
  it.each([
    ["lag_depth", "sample_depth"],
    ["lag_time", "sample_time"],
    ["total_pit_volume", "total_pit_volume"],
    ["hook_load", "hook_load"],
  ])("%s is labelled with the %s alias", (key, labelKey) => {
    expect(cardLabelKey(key)).toBe(labelKey);
  });

  it("offers 167 keys in the grid menu and shows 174 keys in all", () => {
    const keys = new Set(CARD_MENU.flatMap((g) => g.entries.map((e) => e.key)));
    expect(keys.size).toBe(167);
    const all = [...keys, "total_spm_riser", "hydrostatic_pressure", "pressure_loss_total"];
    expect(all.every((k) => isDisplayable("grid", k))).toBe(true);
  });

  it.each([
    ["grid", "hole_depth", true],
    ["changer", "hole_depth", false],
    ["changer", "in_slips_time", false],
    ["changer", "connection_time", true],
    ["changer", "rotary_torque", true],
    ["grid", "rotary_torque", false],
    ["grid", "no_such_parameter", false],
  ] as const)("a %s card shows %s: %s", (kind, key, shown) => {
    expect(isDisplayable(kind, key)).toBe(shown);
  });

  it("puts the connection times in the card changer's More... after String Length", () => {
    const more = CARD_CHANGER_MENU.find((g) => g.title === "More...")!.entries.map((e) => e.key);
    const at = more.indexOf("string_length");
    expect(more.slice(at + 1, at + 4)).toEqual([
      "connection_time",
      "average_connection_time",
      "maximum_connection_time",
    ]);
    expect(CARD_CHANGER_MENU.map((g) => g.title)).not.toContain("Depth");
    expect(CARD_CHANGER_MENU[0].entries.map((e) => e.caption)).toEqual([
      "Rotary Torque",
      "Top Drive Torque",
      "Torque Force Rotary Table",
      "Torque Force Top Drive",
    ]);
  });
});

describe("a dial", () => {
  it("labels a 150 scale in eighths and points a half-scale value straight up", () => {
    expect(scaleLabels(150)).toEqual([
      "0",
      "18.75",
      "37.5",
      "56.25",
      "75",
      "93.75",
      "112.5",
      "131.25",
      "150",
    ]);
    expect(needleFraction(75, 150)).toBe(0.5);
  });

  it.each([
    ["above the scale", 600, 500, 1],
    ["below 0", -20, 500, 0],
    ["missing", undefined, 500, 0],
    ["numeric text", "250", 500, 0.5],
    ["two decimals", 1, 3, 0.33],
  ])("needle %s", (_, value, max, fraction) => {
    expect(needleFraction(value, max)).toBe(fraction);
  });

  it.each([
    ["mud_temperature_out", { field: "mud_temperature_out_sensor_1", unit: "°F", max: 300 }],
    ["hook_load", { field: "hook_load", unit: "KLBS", max: 500 }],
    [
      "standpipe_pressure",
      { field: "standpipe_pressure", fixedTitle: "StndpipePres", unit: "Psi", max: 2200 },
    ],
  ])("choice %s", (choice, spec) => {
    expect(gaugeSpec(choice, GAUGE_DEFAULTS)).toMatchObject(spec);
  });

  it.each([
    ["a logger range", { pump_pressure_gauge_max: 5000 }, 5000],
    ["numeric text", { pump_pressure_gauge_max: "7500" }, 7500],
    ["a range that is no number", { pump_pressure_gauge_max: Number.NaN }, 10000],
    ["a zero range", { pump_pressure_gauge_max: 0 }, 10000],
  ])("scale maximum from %s", (_, ranges, max) => {
    expect(gaugeSpec("pump_pressure", ranges as never)?.max).toBe(max);
  });

  it("draws no dial for an unknown choice", () => {
    expect(gaugeSpec("total_gas", GAUGE_DEFAULTS)).toBeNull();
  });
});

describe("a tank", () => {
  it.each([
    ["pit 1 at 250 of 1000", 250, 1000, 25, "#9B7653", "250 bbl"],
    ["trip tank 1 at 40 of 100", 40, 100, 40, "red", "40 bbl"],
    ["active pit above its scale", 1500, 1000, 100, "#9B7653", "1500 bbl"],
    ["a negative volume", -5, 1000, 0, "red", "-5 bbl"],
    ["no volume in the record", undefined, 1000, 0, "#9B7653", "NaN bbl"],
    ["before the first record", null, 1000, 0, "#9B7653", "0 bbl"],
  ])("%s", (_, volume, max, height, color, text) => {
    const fill = tankFill(volume, max);
    expect(fill.height).toBeCloseTo(height, 9);
    expect(fill.y).toBeCloseTo(25 + 100 - height, 9);
    expect(fill.color).toBe(color);
    expect(tankReadout(volume)).toBe(text);
  });

  it.each([
    [
      { action: "pit_status_value", pit: "pit_1_volume", new_max: 400 },
      { pit: "pit_1_volume", max: 400 },
    ],
    [
      { action: "pit_status_value", pit: "pit_1_volume", new_max: "250" },
      { pit: "pit_1_volume", max: 250 },
    ],
    [{ action: "pit_status_value", pit: "pit_1_volume", new_max: 0 }, null],
    [{ action: "other", pit: "pit_1_volume", new_max: 10 }, null],
    ["text", null],
  ])("capacity message %j", (message, change) => {
    expect(capacityChange(message)).toEqual(change);
  });
});

describe("the well information figures", () => {
  it.each([
    [6000, 12000, "50.0"],
    [1234, 10000, "12.3"],
    [6000, 0, "Infinity"],
    [6000, undefined, "NaN"],
  ])("measured depth %j of target %j is %s%% completed", (md, td, pct) => {
    expect(percentCompleted(md, td)).toBe(pct);
  });

  it.each([
    [5100, "50"],
    [5150, "50"],
    [5151, "51"],
    [undefined, "NaN"],
  ])("bit depth %j is %s stands", (bd, stands) => {
    expect(standsInHole(bd)).toBe(stands);
  });
});

describe("looks", () => {
  it.each([
    ["", null],
    [undefined, null],
    ["  ", null],
    ["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"],
    ["AAAA", "data:image/png;base64,AAAA"],
  ])("logo %j", (value, source) => {
    expect(logoSource(value)).toBe(source);
  });

  it.each([
    ["#FFFF31", "#000000"],
    ["#00FF00", "#000000"],
    ["#0023b8", "#ffffff"],
    ["#194D33", "#ffffff"],
    ["not a colour", "#ffffff"],
  ])("label text on %s is %s", (bg, fg) => {
    expect(textColorOn(bg)).toBe(fg);
  });

  // A card's value in its own colour on the card's background, lightened (on black) or darkened (on white)
  // only as far as reading needs: WCAG's 4.5 : 1, computed here from the published formula.
  const contrast = (a: string, b: string) => {
    const lum = (hex: string) => {
      const [r, g, bl] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
      const lin = (c: number) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(bl);
    };
    const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  it.each([
    ["#00FF00", "black", "kept"],
    ["#ff8c00", "black", "kept"],
    ["#0023b8", "white", "kept"],
    ["#FFFF31", "white", "changed"],
    ["#0023b8", "black", "changed"],
    ["#194D33", "black", "changed"],
    ["#000000", "black", "changed"],
    ["#ffffff", "white", "changed"],
  ] as const)("value in %s on %s: %s, and readable", (color, background, verdict) => {
    const shown = readableOn(color, background);
    const backdrop = background === "black" ? "#000000" : "#ffffff";
    expect(shown === color ? "kept" : "changed").toBe(verdict);
    expect(contrast(shown, backdrop)).toBeGreaterThanOrEqual(4.5);
    // Not further than needed: a fifth of the way back towards the card's colour no longer reads.
    if (verdict === "changed" && shown !== "#ffffff" && shown !== "#000000") {
      const back = [1, 3, 5]
        .map((i) => {
          const c = parseInt(color.slice(i, i + 2), 16);
          const v = parseInt(shown.slice(i, i + 2), 16);
          return Math.round(v + (c - v) * 0.2)
            .toString(16)
            .padStart(2, "0");
        })
        .join("");
      expect(contrast(`#${back}`, backdrop)).toBeLessThan(4.5);
    }
  });

  it("leaves colours in other notations as they are", () => {
    expect(readableOn("orange", "black")).toBe("orange");
  });
});
