// Writes the engine's unit table from the pages' one (ui/src/charts/unitTable.ts), so that an export in
// Metric uses exactly the labels and factors the dashboard's readouts use. The page module is loaded as
// it is (TypeScript compiled on the fly), never copied or parsed by hand.
//   node unit_table.mjs UNIT_TABLE_TS OUT_CPP
import { readFileSync, writeFileSync, renameSync, existsSync, mkdirSync } from "node:fs";
import { createRequire, register } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

/**
 * The engine's row for each entry: labels, factor and the offset added before the factor (the Metric value
 * is (received + offset) × factor, the pages' rule). An offset is any number member whose name says "offset".
 */
export function engineUnitRows(entries) {
  return entries.map(([name, entry]) => {
    const factor = entry.conversion_factor;
    if (typeof factor !== "number" || !Number.isFinite(factor)) {
      throw new Error(`unit entry ${name}: conversion_factor ${String(factor)} is not a number`);
    }
    const offsets = Object.entries(entry).filter(
      ([member, value]) => /offset/i.test(member) && value !== null,
    );
    if (offsets.length > 1) throw new Error(`unit entry ${name}: more than one offset member`);
    const offset = offsets.length ? offsets[0][1] : 0;
    if (typeof offset !== "number" || !Number.isFinite(offset)) {
      throw new Error(`unit entry ${name}: offset ${String(offset)} is not a number`);
    }
    return { name, english: String(entry.english_unit), metric: String(entry.metric_unit), factor, offset };
  });
}

// Loads a page module (TypeScript, relative imports without extensions, JSON) with the pages' compiler.
export async function loadPageModule(file) {
  const typescript = createRequire(path.join(findUi(file), "package.json")).resolve("typescript");
  register(pathToFileURL(path.join(path.dirname(new URL(import.meta.url).pathname), "ts_loader.mjs")), {
    parentURL: import.meta.url,
    data: { typescript: pathToFileURL(typescript).href },
  });
  return import(pathToFileURL(file).href);
}

// The pages' folder: the nearest one above `file` with a package.json.
function findUi(file) {
  let dir = path.dirname(path.resolve(file));
  while (!existsSync(path.join(dir, "package.json"))) {
    const up = path.dirname(dir);
    if (up === dir) throw new Error(`no package.json above ${file}`);
    dir = up;
  }
  return dir;
}

// A C++ string literal (labels such as "m³" are UTF-8).
const literal = (text) =>
  `"${Array.from(Buffer.from(text, "utf8"), (b) => (b >= 0x20 && b < 0x7f && b !== 0x22 && b !== 0x5c ? String.fromCharCode(b) : `\\x${b.toString(16).padStart(2, "0")}""`)).join("")}"`;

// Shortest form that reads back as the same double in C++ (JavaScript's Number to String is round-trip).
const number = (x) => (Number.isInteger(x) ? `${x}.0` : String(x));

async function main([tableFile, outFile]) {
  const table = await loadPageModule(path.resolve(tableFile));
  const rows = engineUnitRows(table.builtInUnitEntries());
  const lines = rows.map(
    (r) =>
      `    {${literal(r.name)}, ${literal(r.english)}, ${literal(r.metric)}, ${number(r.factor)}, ${number(r.offset)}},`,
  );
  const text = `// Generated from ui/src/charts/unitTable.ts by src/export/unit_table.mjs.
#include "export/unit_entries.h"

namespace farnook::exporting {

const std::vector<UnitEntry> kUnitEntries = {
${lines.join("\n")}
};

}  // namespace farnook::exporting
`;
  if (existsSync(outFile) && readFileSync(outFile, "utf8") === text) return;
  mkdirSync(path.dirname(outFile), { recursive: true });
  writeFileSync(`${outFile}.tmp`, text);
  renameSync(`${outFile}.tmp`, outFile);
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(`unit_table.mjs: ${error.message}`);
    process.exit(1);
  });
}
