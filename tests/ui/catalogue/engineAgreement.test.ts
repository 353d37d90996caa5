// The engine's build writes its history arrays and recorded fields from the same parameter table
// (src/store/chart_fields_table.cmake). Run that step here and hold its output against the catalogue, so the
// build's reading of the departures can never differ from the pages' own.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { CHART_PARAMETERS, historyArrayOf, historySourceOf } from "../../../ui/src/charts/parameterTable";
import fields from "../../../ui/src/charts/parameterFields.json";

const ROOT = resolve(import.meta.dirname, "../../..");
let dir = "";
let generated = "";

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "farnook-fields-"));
  const out = join(dir, "chart_fields_table.cpp");
  execFileSync("cmake", [
    `-DTABLE=${join(ROOT, "ui/src/charts/parameterFields.json")}`,
    `-DOUT=${out}`,
    "-P",
    join(ROOT, "src/store/chart_fields_table.cmake"),
  ]);
  generated = readFileSync(out, "utf8");
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function block(name: string): string {
  const found = new RegExp(`${name} = \\{\\{?([\\s\\S]*?)\\}?\\};`).exec(generated);
  if (!found) throw new Error(`${name} not in the generated file`);
  return found[1];
}

describe("the engine's field lists", () => {
  it("name the catalogue's 196 history arrays, each from the catalogue's recorded field, in message order", () => {
    const engine = [...block("kChartArrays").matchAll(/\{"([^"]*)", "([^"]*)"\}/g)].map((m) => [m[1], m[2]]);
    expect(engine).toHaveLength(196);
    const catalogue = new Map(CHART_PARAMETERS.map((p) => [historyArrayOf(p.key), historySourceOf(p.key)]));
    expect(new Set(fields.historyArrays)).toEqual(new Set(catalogue.keys()));
    expect(engine).toEqual(fields.historyArrays.map((array) => [array, catalogue.get(array)]));
    expect(engine[0]).toEqual(["rotary_torque_array", "rotary_torque"]);
    expect(engine.at(-1)).toEqual(["trip_tank_deviation_array", "trip_tank_deviation"]);
  });

  it("record the table's 244 fields in order", () => {
    const engine = [...block("kRecordedFields").matchAll(/"([^"]*)"/g)].map((m) => m[1]);
    expect(engine).toEqual(fields.recordedFields);
    expect(engine).toHaveLength(244);
  });

  it.each([
    ["hook-load", "hook_load_array", "hook_load"],
    ["hole-depth", "hole_depth_array", "measured_depth"],
    ["mud-temperature-out-sensor-1", "mud_temperature_out_sensor_one_array", "mud_temperature_out_sensor_1"],
    ["total-gas-sensor-2", "total_gas_sensor_two_array", "total_gas_sensor_2"],
    ["torque-force-top-drive", "torque_force_top_drive_array", "top_drive_torque_force"],
    ["torque-force-rotary-table", "torque_force_rotary_table_array", "rotary_torque_force"],
  ])("%s: history array %s from %s", (key, array, field) => {
    expect([historyArrayOf(key), historySourceOf(key)]).toEqual([array, field]);
    expect(generated).toContain(`{"${array}", "${field}"}`);
  });
});
