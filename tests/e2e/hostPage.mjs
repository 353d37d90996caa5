// A page of the running program's origin that runs the pages' host module (ui/src/host), bundled here with
// Vite, so a test or benchmark can use bus endpoints and native workers from Chromium as a window does.
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const uiDir = fileURLToPath(new URL("../../ui/", import.meta.url));
let bundled;

// The host page's script (hostPage.entry.mjs and the host module), as one classic script.
export function hostBundle() {
  bundled ??= (async () => {
    const require = createRequire(join(uiDir, "package.json"));
    const { build } = await import(pathToFileURL(require.resolve("vite")).href);
    const out = await build({
      configFile: false,
      logLevel: "silent",
      root: uiDir,
      build: {
        write: false,
        minify: false,
        lib: {
          entry: fileURLToPath(new URL("./hostPage.entry.mjs", import.meta.url)),
          formats: ["iife"],
          name: "farnookHostPage",
          fileName: () => "host.js",
        },
      },
    });
    return (Array.isArray(out) ? out[0] : out).output[0].code;
  })();
  return bundled;
}

// A not-found page of the program's origin whose query gives the host module its bridge connection as the
// window `label`; resolves once `globalThis.farnookHost` ({BusEndpoint, startWorker, fetchHistory}) is there.
export async function openHostPage(browser, run, label) {
  const page = await browser.newPage();
  await page.goto(`${run.base}/host-page?${new URLSearchParams({ label, token: run.token })}`);
  await page.addScriptTag({ content: await hostBundle() });
  await page.waitForFunction(() => globalThis.farnookHost !== undefined);
  return page;
}
