// Running a tool's module as a program: `main()` only when the file itself was started (not when a test
// imports it), and a failure printed under the tool's tag with exit code 1.
import { realpathSync } from "node:fs";
import { pathToFileURL } from "node:url";

export function runAsProgram(moduleUrl, tag, main) {
  let started;
  try {
    // An `-e` script's arguments are no file.
    started = moduleUrl === pathToFileURL(realpathSync(process.argv[1])).href;
  } catch {
    started = false;
  }
  if (!started) return;
  main().catch((e) => {
    console.error(`[${tag}] ${e.message}`);
    process.exit(1);
  });
}
