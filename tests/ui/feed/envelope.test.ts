import { describe, expect, it } from "vitest";
import { gasSubset, parseEnvelope, teamMessage } from "../../../ui/src/feed/envelope";

const GAS_MEMBERS = [
  "timestamp",
  "last_run_time",
  "measured_depth",
  "vertical_depth",
  "total_gas",
  "total_gas_sensor_2",
  "bit_depth",
  "average_rop",
  "total_gas_cal",
  "block_position",
  "sample_depth",
  "mud_density_in",
  "mud_density_out",
  "total_pit_volume",
  "active_pit_volume",
  "methane_1",
  "ethane_1",
  "propane_1",
  "iso_butane_1",
  "normal_butane_1",
  "iso_pentane_1",
  "neo_pentane_1",
  "normal_pentane_1",
  "hexane_1",
  "heptane_1",
  "octane_1",
  "carbon_dioxide",
  "hydrogen_sulfide",
  "c1_to_c2_1",
  "c1_to_c3_1",
  "c1_to_c4_1",
  "c1_to_c5_1",
  "c1_to_ic4_1",
  "c1_to_nc4_1",
  "c2_to_total",
  "c3_to_total",
  "ic4_to_total",
  "wetness_wh",
  "balance_bh",
  "character_ch",
];

describe("gas subset", () => {
  it("copies its members, in order, with total gas from sensor 1", () => {
    const record: Record<string, unknown> = Object.fromEntries(GAS_MEMBERS.map((m, i) => [m, i + 1]));
    record.total_gas = "not this";
    record.total_gas_sensor_1 = "12.5";
    record.hook_load = 3;
    const subset = gasSubset(record);
    expect(Object.keys(subset)).toEqual(GAS_MEMBERS);
    expect(subset.total_gas).toBe("12.5");
    expect(subset.methane_1).toBe(record.methane_1);
    expect(subset.character_ch).toBe(record.character_ch);
  });

  it.each<[unknown, unknown]>([
    [undefined, -999.25],
    [null, -999.25],
    [0, -999.25],
    ["", -999.25],
    ["0", -999.25],
    ["0.00", -999.25],
    [false, -999.25],
    [Number.NaN, -999.25],
    [0.4, 0.4],
    ["2.5", "2.5"],
    [-999.25, -999.25],
  ])("hexane, heptane and octane %j read %j", (value, expected) => {
    const subset = gasSubset({
      hexane_1: value,
      heptane_1: value,
      octane_1: value,
      methane_1: value,
    });
    expect([subset.hexane_1, subset.heptane_1, subset.octane_1]).toEqual([expected, expected, expected]);
    // Other members pass as received.
    expect(subset.methane_1).toBe(value);
  });
});

describe("team message", () => {
  it.each<[string, unknown, string[][]]>([
    ["absent", undefined, [[], [], [], []]],
    ["not a list", { name: "A", position: "ADT" }, [[], [], [], []]],
    [
      "mixed",
      [
        { name: "L1", position: "Logger" },
        { name: "S", position: "Software Engineer" },
        { name: "L2", position: "Logger" },
        { name: "A", position: "ADT " },
        { name: "C", position: "Sample Catcher" },
        { name: "N" },
        "text",
      ],
      [[], ["L1", "L2"], ["C"], ["S"]],
    ],
  ])("shift team %s", (_, shiftTeam, [adt, logger, catcher, instrumentation]) => {
    expect(teamMessage({ shift_team: shiftTeam, current_shift: "Night" })).toEqual({
      data: {
        unit_team_shift_period: "Night",
        unit_current_adt: adt,
        unit_current_logger: logger,
        unit_current_sample_catcher: catcher,
        unit_current_instrumentation: instrumentation,
      },
    });
  });
});

describe("envelope parsing", () => {
  it.each<[string, unknown]>([
    ['{"action":"well_data","data":{"a":1}}', { action: "well_data", data: { a: 1 } }],
    ["{}", {}],
    ["[]", null],
    ["1", null],
    ["null", null],
    ['"x"', null],
    ["{bad", null],
  ])("%j", (text, envelope) => {
    expect(parseEnvelope(text)).toEqual(envelope);
  });
});
