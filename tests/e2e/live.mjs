// Shared by the live-dashboard tests and the end-to-end benchmark: the loopback test broker with a
// throwaway CA, a settings file that sends every network to it, a rig-side publisher, and the walk from
// the program's start to its dashboard.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { freePort, freshProfile, openDesktop, startFarnook, waitFor } from "./farnook.mjs";

export const toolsDir = fileURLToPath(new URL("../../tools/", import.meta.url));
const mqtt = createRequire(join(toolsDir, "package.json"))("mqtt");
const { encodePayload } = await import(join(toolsDir, "lib/payload.mjs"));
const { startBroker } = await import(join(toolsDir, "test-broker/broker.mjs"));
const { RigModel } = await import(join(toolsDir, "rig-simulator/model.mjs"));
export { RigModel };

export const PASSPHRASE = "5d0c7f3e-2b8a-4c61-9e47-a1b2c3d4e5f6";
const USER = "e2e-rig-01";
const PASSWORD = "e2e-only-not-a-secret-25x";

// Every network of the program's table that goes through a broker, each with the path the test broker serves.
const NETWORKS = JSON.parse(readFileSync(new URL("../../ui/src/feed/networks.json", import.meta.url), "utf8"))
  .filter((n) => n.type === "MQTT")
  .map((n) => n.network);

export function makeCerts(dir) {
  const r = spawnSync("bash", [join(toolsDir, "test-broker/make-cert.sh"), dir], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`make-cert.sh failed: ${r.stderr}`);
  return { ca: join(dir, "ca.pem"), cert: join(dir, "server.pem"), key: join(dir, "server.key") };
}

export function feedToml({ brokerPort, ca, realtime }) {
  const lines = [
    "[broker]",
    `username = "${USER}"`,
    `password = "${PASSWORD}"`,
    "[feed]",
    `passphrase = "${PASSPHRASE}"`,
    `ca_bundle = ${JSON.stringify(ca)}`,
  ];
  if (realtime) lines.push("[realtime]", `key = "${realtime.key}"`, `host = "127.0.0.1:${realtime.port}"`);
  for (const name of NETWORKS) {
    lines.push(
      `[networks.${JSON.stringify(name)}]`,
      `host = "127.0.0.1"`,
      `port = ${brokerPort}`,
      `path = "/mqtt"`,
    );
  }
  return `${lines.join("\n")}\n`;
}

// The broker and a settings file for the program. The broker lets in clients with and without the login,
// so every network reaches it. In this process, `clients` lists each connection as { id, username, gone };
// with `separate` it runs as a process of its own (for timings).
export async function startLoopbackFeed({ separate = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), "farnook-live-"));
  const certs = makeCerts(join(dir, "certs"));
  const clients = [];
  let info;
  let stop;
  if (separate) {
    const script = join(toolsDir, "test-broker/broker.mjs");
    const args = [script, "--cert", certs.cert, "--key", certs.key, "--port", "0", "--anonymous"];
    const child = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "inherit"] });
    const exit = new Promise((ok) => child.once("exit", ok));
    info = await new Promise((ok, fail) => {
      createInterface({ input: child.stdout }).once("line", (line) => ok(JSON.parse(line)));
      exit.then((code) => fail(new Error(`the broker ended (${code})`)));
    });
    stop = async () => {
      child.kill("SIGTERM");
      await exit;
    };
  } else {
    const broker = await startBroker({ cert: certs.cert, key: certs.key, port: 0, anonymous: true });
    const authenticate = broker.aedes.authenticate;
    broker.aedes.authenticate = (client, username, password, done) => {
      clients.push({ id: client.id, username: username ?? null, gone: false });
      authenticate(client, username, password, done);
    };
    broker.aedes.on("clientDisconnect", (client) => {
      for (const c of clients) if (c.id === client.id) c.gone = true;
    });
    info = broker.info;
    stop = () => broker.close();
  }
  const settings = join(dir, "feed.toml");
  writeFileSync(settings, feedToml({ brokerPort: info.wss_port, ca: certs.ca }), { mode: 0o600 });
  return {
    dir,
    certs,
    url: info.url,
    settings,
    clients,
    close: async () => {
      await stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The rig's side: publishes messages on korvane/<tx>/..., encoded as the rig's logger does.
export async function rigPublisher(feed, tx) {
  const client = await mqtt.connectAsync(feed.url, {
    protocolVersion: 4,
    reconnectPeriod: 0,
    clientId: `e2e-rig-${Math.random().toString(36).slice(2, 8)}`,
    ca: readFileSync(feed.certs.ca),
  });
  return {
    client,
    publish: (suffix, message, { retain = false } = {}) =>
      client.publishAsync(`korvane/${tx}/${suffix}`, encodePayload(message, PASSPHRASE), { qos: 0, retain }),
    well: (record) =>
      client.publishAsync(
        `korvane/${tx}/welldata`,
        encodePayload({ action: "well_data", data: record }, PASSPHRASE),
      ),
    action: (action) => client.publishAsync(`korvane/${tx}/welldata`, encodePayload({ action }, PASSPHRASE)),
    close: () => client.endAsync(),
  };
}

const count = (page, label) => page.locator(`iframe#window-${label}`).count();

// From the program's start to its dashboard in the browser backend, as a user clicks: playback choice,
// the welcome screen's network and account, "Monitor Live Rig Activities". Returns the dashboard's frame.
// Without an email the welcome screen's saved configuration is kept as it is.
export async function walkToDashboard(page, { email, tx, network } = {}) {
  await waitFor(() => count(page, "playbackavailable"), "the playback window", 30000);
  await page
    .frameLocator("#window-playbackavailable")
    .getByRole("button", { name: "Save & Continue" })
    .click();
  await waitFor(() => count(page, "welcome"), "the welcome window");
  const welcome = page.frameLocator("#window-welcome");
  if (email !== undefined) {
    await welcome.getByRole("button", { name: "Edit Config" }).click();
    // Without a network the welcome screen's list is never touched (the realtime-service path).
    if (network) await welcome.locator("#tx_network").selectOption(network);
    await welcome.getByLabel("Email Address*").fill(email);
    await welcome.getByLabel("Rig Transmission ID*").fill(tx);
    await welcome.getByRole("button", { name: "Save Configuration" }).click();
  }
  await welcome.getByRole("button", { name: "Monitor Live Rig Activities" }).click();
  await waitFor(() => count(page, "dashboard"), "the dashboard window");
  await waitFor(async () => (await count(page, "welcome")) === 0, "the welcome window to close");
  return page.frameLocator("#window-dashboard");
}

// One live set-up for a test file: the loopback feed, the program reading it (`--feed-config`, then `args`),
// its desktop page in Chromium (`viewport`, `initScript` as for openDesktop), a rig publishing as `tx`, and
// the walk to the dashboard as `email` on `network`. With `walk: false` the test walks itself, by
// `live.walk()` (the same account) or `live.walk({})` (the saved configuration). With `restartable` the
// program keeps its port and profile, so that `live.restart()` starts it again where the pages find their
// local storage, and the same page opens the new run. `live.run` and `live.dashboard` follow a restart and a
// walk. `close()` ends all of it, also after a start that failed half way.
export async function startLiveDashboard({
  tx,
  email,
  network = "Pelmar",
  args = [],
  viewport,
  initScript,
  walk = true,
  restartable = false,
}) {
  const program = { args: [...args] };
  const live = {
    dashboard: null,
    close: async () => {
      await live.rig?.close();
      await live.browser?.close();
      await live.run?.stop();
      await live.feed?.close();
      if (program.profile) rmSync(program.profile, { recursive: true, force: true });
    },
  };
  try {
    live.feed = await startLoopbackFeed();
    program.args.unshift("--feed-config", live.feed.settings);
    if (restartable)
      Object.assign(program, { profile: freshProfile(), port: await freePort(), keepProfile: true });
    live.run = await startFarnook(program);
    Object.assign(live, await openDesktop(live.run, { viewport, initScript }));
    live.rig = await rigPublisher(live.feed, tx);
    live.walk = async (account = { email, tx, network }) =>
      (live.dashboard = await walkToDashboard(live.page, account));
    live.restart = async () => {
      if (!restartable) throw new Error("startLiveDashboard({ restartable: true }) restarts");
      await live.run.stop();
      live.run = await startFarnook(program);
      await live.page.goto(live.run.desktopUrl);
    };
    if (walk) await live.walk();
    return live;
  } catch (error) {
    await live.close();
    throw error;
  }
}

// A realistic well record from the simulator's model, with `fields` put over it.
export function recordFrom(model, fields = {}) {
  return { ...model.step(1), ...fields };
}
