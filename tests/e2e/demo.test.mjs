// The demo launcher of scripts/run.sh: it starts the loopback services, the rig simulator and the real
// program, the broker carries the simulator's records, and everything stops with the launcher or with
// the program.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";
import { binary, openDesktop, waitFor, within } from "./farnook.mjs";
import { walkToDashboard } from "./live.mjs";

const toolsDir = fileURLToPath(new URL("../../tools/", import.meta.url));
const mqtt = createRequire(join(toolsDir, "package.json"))("mqtt");
const { decodePayload } = await import(join(toolsDir, "lib/payload.mjs"));
const settings = JSON.parse(readFileSync(join(toolsDir, "lib/demo-settings.json"), "utf8"));

const dir = mkdtempSync(join(tmpdir(), "farnook-demo-"));
after(() => rmSync(dir, { recursive: true, force: true }));

// Runs the launcher on free ports with a fresh profile; resolves once it printed its status line.
async function startDemo(name) {
  const args = [
    join(toolsDir, "demo/demo.mjs"),
    ...["--free-ports", "--status-line", "--rate", "5", "--farnook", binary],
    ...["--run-dir", join(dir, name), "--cert-dir", join(dir, "certs")],
    ...["--", "--backend", "browser", "--port", "0", "--profile", join(dir, `${name}-profile`)],
  ];
  const child = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "pipe"] });
  const demo = { child, stdout: "", stderr: "" };
  child.stderr.setEncoding("utf8").on("data", (d) => (demo.stderr += d));
  demo.exit = new Promise((ok) => child.once("exit", (code, signal) => ok({ code, signal })));
  const status = new Promise((ok) => {
    createInterface({ input: child.stdout }).on("line", (line) => {
      demo.stdout += `${line}\n`;
      if (line.startsWith('{"demo":true')) ok(JSON.parse(line));
    });
  });
  demo.status = await within(
    Promise.race([
      status,
      demo.exit.then((r) =>
        Promise.reject(new Error(`launcher ended (${JSON.stringify(r)}): ${demo.stderr}`)),
      ),
    ]),
    60000,
    "the launcher's status line",
  );
  return demo;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

test(
  "the demo starts every service, the broker carries the rig's records, Ctrl-C stops all",
  { timeout: 120000 },
  async () => {
    const demo = await startDemo("signal");
    const { status } = demo;
    try {
      assert.deepEqual(Object.keys(status.pids).sort(), [
        "farnook",
        "local-data-service",
        "realtime-standin",
        "rig-simulator",
        "rig-simulator-realtime",
        "test-broker",
      ]);
      // What to type on the welcome screen, and the program's own address line.
      assert.match(demo.stdout, /Rig Transmission ID\* DEMO01/);
      assert.match(demo.stdout, /Monitor Live Rig Activities/);
      await waitFor(
        () => /farnook: open http:\/\/127\.0\.0\.1:\d+\/desktop\.html/.test(demo.stdout),
        "farnook",
      );

      // A viewer of the broker, trusting the demo's CA, decodes the simulator's records.
      const viewer = await mqtt.connectAsync(status.broker, {
        protocolVersion: 4,
        reconnectPeriod: 0,
        ca: readFileSync(join(dir, "certs/ca.pem")),
      });
      const records = [];
      viewer.on("message", (_topic, payload) => {
        const message = payload.length ? decodePayload(payload, settings.passphrase)?.message : null;
        if (message?.action === "well_data") records.push(message.data);
      });
      await viewer.subscribeAsync(`korvane/${settings.tx_id}/welldata`);
      await waitFor(() => records.length >= 3, "three records through the broker", 20000);
      await viewer.endAsync();
      assert.equal(records[0].enableCloudStorage, true);
      assert.ok(records[2].measured_depth >= records[0].measured_depth);

      // The local data service holds the same well's history, which ends where the live rig starts.
      const history = readFileSync(join(status.runDir, "history.jsonl"), "utf8").trim().split("\n");
      assert.equal(history.length, 1440);
      assert.equal(JSON.parse(history.at(-1)).well_id, records[0].well_id);

      // A newcomer who never touches the network list gets the realtime path: live values there too.
      const address = /farnook: open (\S+) in a web browser/.exec(demo.stdout)[1];
      const { browser, page } = await openDesktop({ desktopUrl: address });
      try {
        const dashboard = await walkToDashboard(page, { email: "demo@example.com", tx: settings.tx_id });
        const connection = dashboard.locator('[data-status="connection"]');
        await waitFor(async () => (await connection.textContent()) === "Connected", "Connected", 30000);
        const hookLoad = dashboard.locator('[data-readout="hook_load"]');
        await waitFor(async () => Number(await hookLoad.textContent()) > 0, "a hook load value", 30000);
      } finally {
        await browser.close();
      }
    } finally {
      demo.child.kill("SIGINT");
    }
    const exit = await within(demo.exit, 15000, "the launcher to end");
    assert.equal(exit.code, 0, demo.stderr);
    for (const [name, pid] of Object.entries(status.pids))
      assert.equal(alive(pid), false, `${name} still runs`);
  },
);

test("when the program exits the demo stops its services", { timeout: 120000 }, async () => {
  const demo = await startDemo("exit");
  const { pids } = demo.status;
  process.kill(pids.farnook, "SIGTERM");
  await within(demo.exit, 15000, "the launcher to end");
  for (const [name, pid] of Object.entries(pids)) assert.equal(alive(pid), false, `${name} still runs`);
});
