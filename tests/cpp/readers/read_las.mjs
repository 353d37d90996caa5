// Reads a LAS file with las-js (an independent reader) and prints what it found as JSON:
// {version, wrap, well: {MNEM: {unit, value, description}}, curves: {...}, header: [...], data: [[...]]}.
//   node read_las.mjs UI_DIR FILE
import { createRequire } from "node:module";
import path from "node:path";

const [uiDir, file] = process.argv.slice(2);
const { Las } = createRequire(path.join(uiDir, "package.json"))("las-js");
const las = new Las(file);
const out = {
  version: await las.version(),
  wrap: await las.wrap(),
  well: await las.wellParams(),
  curves: await las.curveParams(),
  params: await las.logParams(),
  header: await las.header(),
  data: await las.data(),
  rows: await las.rowCount(),
};
process.stdout.write(JSON.stringify(out));
