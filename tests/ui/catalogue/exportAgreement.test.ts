// The engine's export reads the units and the parameter list from the pages' own tables at build time
// (src/export/unit_table.mjs, src/store/chart_fields_table.cmake). Run both build steps here and hold their
// output against the catalogue and the readout rule, so a Metric export always says what a Metric card says.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { CHART_PARAMETERS, historyArrayOf, unitEntryOf } from "../../../ui/src/charts/parameterTable";
import { builtInUnitEntries } from "../../../ui/src/charts/unitTable";
import { readout, roundTwoDecimals, UnitTable } from "../../../ui/src/charts/units";
import fields from "../../../ui/src/charts/parameterFields.json";

const ROOT = resolve(import.meta.dirname, "../../..");
let dir = "";
let units = "";
let parameters = "";

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "farnook-export-tables-"));
  execFileSync("node", [
    join(ROOT, "src/export/unit_table.mjs"),
    join(ROOT, "ui/src/charts/unitTable.ts"),
    join(dir, "units.cpp"),
  ]);
  units = readFileSync(join(dir, "units.cpp"), "utf8");
  execFileSync("cmake", [
    `-DTABLE=${join(ROOT, "ui/src/charts/parameterFields.json")}`,
    `-DOUT=${join(dir, "fields.cpp")}`,
    "-P",
    join(ROOT, "src/store/chart_fields_table.cmake"),
  ]);
  parameters = readFileSync(join(dir, "fields.cpp"), "utf8");
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

// A C++ string literal made of adjacent pieces with \xHH escapes, as UTF-8 text.
function cText(literal: string): string {
  const bytes: number[] = [];
  for (const piece of literal.matchAll(/"((?:[^"\\]|\\.)*)"/g)) {
    for (const m of piece[1].matchAll(/\\x([0-9a-f]{2})|\\(.)|(.)/gs)) {
      if (m[1]) bytes.push(parseInt(m[1], 16));
      else bytes.push(...Buffer.from(m[2] ?? m[3], "utf8"));
    }
  }
  return Buffer.from(bytes).toString("utf8");
}

interface EngineUnit {
  name: string;
  english: string;
  metric: string;
  factor: number;
  offset: number;
}

function engineUnits(): EngineUnit[] {
  const literal = String.raw`((?:"(?:[^"\\]|\\.)*")+)`;
  const row = new RegExp(`\\{${literal}, ${literal}, ${literal}, ([^,]+), ([^}]+)\\}`, "g");
  return [...units.matchAll(row)].map((m) => ({
    name: cText(m[1]),
    english: cText(m[2]),
    metric: cText(m[3]),
    factor: Number(m[4]),
    offset: Number(m[5]),
  }));
}

describe("the export's unit table", () => {
  it("has every built-in entry with the pages' labels, in order", () => {
    const engine = engineUnits();
    const pages = builtInUnitEntries();
    expect(engine.map((u) => [u.name, u.english, u.metric])).toEqual(
      pages.map(([name, e]) => [name, e.english_unit, e.metric_unit]),
    );
    expect(engine.find((u) => u.name === "active_pit_volume")?.metric).toBe("m³");
  });

  it("converts to Metric as the readout rule does, for every entry", () => {
    const table = new UnitTable();
    for (const u of engineUnits()) {
      for (const value of [0, 1, 12.5, 1234.56, -40]) {
        const shown = readout(value, u.name, "Metric", table);
        expect({ entry: u.name, value, shown: shown.value, unit: shown.unit }).toEqual({
          entry: u.name,
          value,
          shown: roundTwoDecimals((value + u.offset) * u.factor),
          unit: u.metric,
        });
      }
    }
  });
});

describe("the export's parameter list", () => {
  it("is the catalogue's, with long names, unit entries and the place of each in the stored chart column", () => {
    const block = /kChartParameters = \{\{([\s\S]*?)\}\};/.exec(parameters)?.[1] ?? "";
    const engine = [...block.matchAll(/\{"([^"]*)", "([^"]*)", "([^"]*)", (\d+)\}/g)].map((m) => [
      m[1],
      m[2],
      m[3],
      Number(m[4]),
    ]);
    expect(engine).toEqual(
      CHART_PARAMETERS.map((p) => [
        p.key,
        p.name,
        unitEntryOf(p.key),
        fields.historyArrays.indexOf(historyArrayOf(p.key)),
      ]),
    );
    expect(engine[5]).toEqual([
      "hole-depth",
      "Hole Depth",
      "measured_depth",
      fields.historyArrays.indexOf("hole_depth_array"),
    ]);
  });
});
