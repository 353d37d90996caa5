// The engine builds the charts' history arrays from its own list of chartable parameters
// (src/store/chart_fields.cpp). Both lists must name the same 196 arrays from the same recorded fields.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { CHART_PARAMETERS, historyArrayOf, historySourceOf } from "../../../ui/src/charts/parameterTable";

const ENGINE_SOURCE = resolve(import.meta.dirname, "../../../src/store/chart_fields.cpp");

function engineChartArrays(): Array<[string, string]> {
  const text = readFileSync(ENGINE_SOURCE, "utf8");
  const block = /kChartArrays\s*=\s*\{\{([\s\S]*?)\}\};/.exec(text);
  if (!block) throw new Error("kChartArrays not found in chart_fields.cpp");
  const rows = [...block[1].matchAll(/\{\s*"([^"]*)"\s*,\s*"([^"]*)"\s*\}/g)].map((m): [string, string] => [
    m[1],
    m[2],
  ]);
  // Every row of the block must have been read, or a changed layout would hide rows from the comparison.
  expect(rows.length).toBe((block[1].match(/\{/g) ?? []).length);
  return rows;
}

const byArray = (rows: Array<[string, string]>) => [...rows].sort(([a], [b]) => a.localeCompare(b));

describe("the engine's chartable parameters", () => {
  it("are the catalogue's: same arrays, each from the same recorded field", () => {
    const engine = engineChartArrays();
    const catalogue = CHART_PARAMETERS.map((p): [string, string] => [
      historyArrayOf(p.key),
      historySourceOf(p.key),
    ]);
    expect(engine.length).toBe(196);
    expect(byArray(engine)).toEqual(byArray(catalogue));
  });

  it.each([
    ["hole-depth", "hole_depth_array", "measured_depth"],
    ["total-gas-sensor-1", "total_gas_sensor_one_array", "total_gas_sensor_1"],
    ["torque-force-top-drive", "torque_force_top_drive_array", "top_drive_torque_force"],
    ["torque-force-rotary-table", "torque_force_rotary_table_array", "rotary_torque_force"],
  ])("%s: history array %s from %s", (key, array, field) => {
    expect([historyArrayOf(key), historySourceOf(key)]).toEqual([array, field]);
    expect(engineChartArrays()).toContainEqual([array, field]);
  });
});
