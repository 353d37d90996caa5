#!/usr/bin/env node
// The loopback demo: the test broker, the realtime stand-in, the local data service stand-in (fed with a
// history file the rig simulator writes), the rig simulator publishing live, and then farnook with the
// demo settings file. Everything stops when farnook exits or on Ctrl-C.
//   node tools/demo/demo.mjs [options] [-- farnook options]
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, openSync, readFileSync, realpathSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";
import { parseArgs } from "node:util";
import { loadSettings } from "../lib/settings.mjs";

const toolsDir = fileURLToPath(new URL("../", import.meta.url));
const repoDir = resolve(toolsDir, "..");
const SETTINGS = join(toolsDir, "lib/demo-settings.json");
const FEED_TOML = join(toolsDir, "demo/feed.toml");
const DEFAULT_CERTS = join(repoDir, "build/demo-certs");
// The demo's history: 12 hours before now, one record every 30 s (enough to scroll back through, and
// written in a few seconds).
const HISTORY_HOURS = 12;
const HISTORY_STEP_S = 30;

const USAGE = `usage: demo.mjs [options] [-- farnook options]
  --farnook PATH      the program (default build/farnook)
  --run-dir DIR       history file, logs and derived settings (default build/demo)
  --cert-dir DIR      throwaway CA and server certificate, made when missing (default build/demo-certs)
  --rate R            live records per second (default 1)
  --free-ports        pick free ports instead of the demo's fixed ones (writes a feed.toml to match)
  --status-line       print one JSON line with the ports and process ids once everything runs`;

function parse(argv) {
  const { values, positionals } = parseArgs({
    args: argv,
    allowPositionals: true,
    options: {
      farnook: { type: "string" },
      "run-dir": { type: "string" },
      "cert-dir": { type: "string" },
      rate: { type: "string" },
      "free-ports": { type: "boolean", default: false },
      "status-line": { type: "boolean", default: false },
      help: { type: "boolean", default: false },
    },
  });
  return { ...values, farnookArgs: positionals };
}

// Makes the certificates when missing or expiring within a day.
function ensureCerts(dir) {
  const ca = join(dir, "ca.pem");
  const cert = join(dir, "server.pem");
  const key = join(dir, "server.key");
  const fresh =
    [ca, cert, key].every((f) => existsSync(f)) &&
    spawnSync("openssl", ["x509", "-checkend", "86400", "-noout", "-in", cert]).status === 0;
  if (!fresh) {
    const r = spawnSync("bash", [join(toolsDir, "test-broker/make-cert.sh"), dir], { encoding: "utf8" });
    if (r.status !== 0) throw new Error(`make-cert.sh failed: ${r.stderr}`);
  }
  return { ca, cert, key };
}

// The demo's feed.toml with other ports or another CA bundle (tests run beside a demo this way).
function derivedFeedToml(text, { brokerPort, realtimePort, ca }) {
  return text
    .replace(/^port = \d+$/gm, `port = ${brokerPort}`)
    .replace(/^ca_bundle = .*$/m, `ca_bundle = ${JSON.stringify(ca)}`)
    .replace(/^host = "127\.0\.0\.1:\d+"(.*)$/m, `host = "127.0.0.1:${realtimePort}"$1`);
}

export function lastRecord(file) {
  const text = readFileSync(file, "utf8").trimEnd();
  return JSON.parse(text.slice(text.lastIndexOf("\n") + 1));
}

class Children {
  constructor(logDir) {
    this.logDir = logDir;
    this.list = [];
  }

  // Starts a tools script; its stderr goes to <name>.log in the run folder.
  start(name, script, args, { env, oneShot = false } = {}) {
    const log = openSync(join(this.logDir, `${name}.log`), "w");
    const child = spawn(process.execPath, [join(toolsDir, script), ...args], {
      cwd: toolsDir,
      env: { ...process.env, ...env },
      stdio: ["ignore", "pipe", log],
      // A group of its own: a tool that runs itself again (to trust the CA) is stopped with its child.
      detached: true,
    });
    return this.track(name, child, { oneShot, group: true });
  }

  track(name, child, { oneShot = false, group = false } = {}) {
    const entry = { name, child, oneShot, group, exited: false };
    entry.exit = new Promise((ok) =>
      child.once("exit", (code, signal) => {
        entry.exited = true;
        ok({ code, signal });
      }),
    );
    this.list.push(entry);
    return entry;
  }

  // Resolves with the first stdout line of `entry` parsed as JSON; fails if it exits first.
  firstLine(entry) {
    return new Promise((ok, fail) => {
      const lines = createInterface({ input: entry.child.stdout });
      lines.once("line", (line) => {
        entry.child.stdout.resume();
        try {
          ok(JSON.parse(line));
        } catch {
          fail(new Error(`${entry.name}: unexpected output: ${line}`));
        }
      });
      entry.exit.then(({ code, signal }) => {
        const log = join(this.logDir, `${entry.name}.log`);
        const tail = existsSync(log) ? readFileSync(log, "utf8").trim().split("\n").slice(-5).join("\n") : "";
        fail(new Error(`${entry.name} ended (${code ?? signal}) before it was ready:\n${tail}`));
      });
    });
  }

  // SIGTERM to every child still running (and to its group, where a grandchild may outlive it), SIGKILL to
  // what is left 5 s later.
  async stopAll() {
    const running = this.list.filter((e) => !e.exited || e.group);
    const signal = (e, name) => {
      try {
        if (e.group) process.kill(-e.child.pid, name);
        else if (!e.exited) e.child.kill(name);
      } catch {
        // the group is empty
      }
    };
    running.forEach((e) => signal(e, "SIGTERM"));
    const groupsLeft = () =>
      running.some((e) => {
        try {
          return e.group && process.kill(-e.child.pid, 0);
        } catch {
          return false;
        }
      });
    for (let waited = 0; waited < 5000 && (running.some((e) => !e.exited) || groupsLeft()); waited += 100) {
      await new Promise((r) => setTimeout(r, 100));
    }
    running.forEach((e) => signal(e, "SIGKILL"));
    await Promise.all(running.map((e) => e.exit));
  }
}

function instructions(settings, broker, rate) {
  return [
    "",
    `Korvane Farnook demo: rig ${settings.tx_id} publishes ${rate} record(s) a second on the loopback broker`,
    `${broker.url} (and on the realtime service's stand-in). In farnook: "Save & Continue", then on the`,
    "welcome screen:",
    '  1. Tx.Network: "Pelmar Data Center" (every network of the list reaches the demo broker)',
    `  2. "Edit Config": Email Address* demo@example.com, Rig Transmission ID* ${settings.tx_id}, "Save Configuration"`,
    '  3. "Monitor Live Rig Activities"',
    "Ctrl-C or closing farnook stops the demo.",
    "",
  ].join("\n");
}

export async function runDemo(o) {
  const settings = loadSettings(SETTINGS);
  const runDir = resolve(o["run-dir"] ?? join(repoDir, "build/demo"));
  const certDir = resolve(o["cert-dir"] ?? DEFAULT_CERTS);
  const farnook = resolve(o.farnook ?? join(repoDir, "build/farnook"));
  const rate = o.rate ?? "1";
  mkdirSync(runDir, { recursive: true });
  if (!existsSync(farnook)) throw new Error(`${farnook} not found: build first (scripts/build.sh)`);
  const certs = ensureCerts(certDir);
  const free = o["free-ports"];
  const tls = ["--cert", certs.cert, "--key", certs.key];
  const children = new Children(runDir);

  let stopping = null;
  const stop = () => (stopping ??= children.stopAll());
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, stop);

  try {
    // The broker lets every client in, as the public test brokers do, so that each network of the
    // Receive menu (with or without the broker login) reaches the demo rig.
    const brokerArgs = ["--settings", SETTINGS, ...tls, "--anonymous"];
    if (free) brokerArgs.push("--port", "0", "--mqtt-port", "0");
    const brokerEntry = children.start("test-broker", "test-broker/broker.mjs", brokerArgs);
    const realtimeArgs = ["--settings", SETTINGS, ...tls, ...(free ? ["--port", "0"] : [])];
    const realtimeEntry = children.start("realtime-standin", "realtime-standin/standin.mjs", realtimeArgs);

    const history = join(runDir, "history.jsonl");
    const count = String((HISTORY_HOURS * 3600) / HISTORY_STEP_S);
    const offline = children.start(
      "history",
      "rig-simulator/simulator.mjs",
      [
        ...["--offline", "--cloud", "--quiet", "--count", count, "--rate", String(1 / HISTORY_STEP_S)],
        ...["--history-file", history],
      ],
      { oneShot: true },
    );
    const [broker, realtime, written] = await Promise.all([
      children.firstLine(brokerEntry).catch((e) => {
        throw new Error(`${e.message}\n(is another demo or broker using port ${settings.wss_port}?)`);
      }),
      children.firstLine(realtimeEntry),
      offline.exit,
    ]);
    if (written.code !== 0) throw new Error(`writing the demo history failed (${runDir}/history.log)`);

    const serviceArgs = ["--history-file", history, ...(free ? ["--port", "0"] : [])];
    const serviceEntry = children.start("local-data-service", "local-data-service/service.mjs", serviceArgs);
    const service = await children.firstLine(serviceEntry);

    // The live rig carries on from where its history ends. The same rig (same model and seed) is also
    // published on the realtime service's stand-in, the path a viewer gets who never picks a network.
    const rig = [
      "--settings",
      SETTINGS,
      "--ca",
      certs.ca,
      "--rate",
      rate,
      "--rop",
      "600",
      "--cloud",
      "--quiet",
    ];
    rig.push("--start-depth", String(lastRecord(history).measured_depth));
    const simulators = [
      children.start("rig-simulator", "rig-simulator/simulator.mjs", [...rig, "--url", broker.url]),
      children.start("rig-simulator-realtime", "rig-simulator/simulator.mjs", [
        ...[...rig, "--realtime", "--url", realtime.url],
      ]),
    ];
    await Promise.all(simulators.map((entry) => children.firstLine(entry)));

    let feedConfig = FEED_TOML;
    if (free || certDir !== DEFAULT_CERTS) {
      feedConfig = join(runDir, "feed.toml");
      const text = derivedFeedToml(readFileSync(FEED_TOML, "utf8"), {
        brokerPort: broker.wss_port,
        realtimePort: realtime.port,
        ca: certs.ca,
      });
      writeFileSync(feedConfig, text, { mode: 0o600 });
    }

    process.stdout.write(`${instructions(settings, broker, rate)}\n`);
    children.track(
      "farnook",
      spawn(farnook, ["--feed-config", feedConfig, ...o.farnookArgs], {
        stdio: "inherit",
        env: {
          ...process.env,
          FARNOOK_LOCAL_DATA_PORT: String(service.data_port),
          FARNOOK_LOCAL_PROXY_PORT: String(service.proxy_port),
        },
      }),
    );
    if (o["status-line"]) {
      const pids = Object.fromEntries(
        children.list.filter((e) => !e.oneShot).map((e) => [e.name, e.child.pid]),
      );
      const ports = { broker: broker.wss_port, realtime: realtime.port, data: service.data_port };
      process.stdout.write(`${JSON.stringify({ demo: true, broker: broker.url, ports, pids, runDir })}\n`);
    }

    // A server, the rig or farnook ending on its own ends the demo.
    const lasting = children.list.filter((e) => !e.oneShot);
    const first = await Promise.race(lasting.map((e) => e.exit.then((r) => ({ ...r, name: e.name }))));
    const asked = stopping !== null;
    await stop();
    if (asked) return 0;
    if (first.name !== "farnook") {
      console.error(
        `demo: ${first.name} ended (${first.code ?? first.signal}); see ${runDir}/${first.name}.log`,
      );
      return 1;
    }
    // Ctrl-C reaches farnook too, sometimes before this process sees it.
    return first.code ?? (["SIGINT", "SIGTERM", "SIGHUP"].includes(first.signal) ? 0 : 1);
  } catch (e) {
    await stop();
    throw e;
  }
}

async function main() {
  const o = parse(process.argv.slice(2));
  if (o.help) {
    console.log(USAGE);
    return;
  }
  process.exitCode = await runDemo(o);
}

if (process.argv[1] && import.meta.url === pathToFileURL(realpathSync(process.argv[1])).href) {
  main().catch((err) => {
    console.error(`demo: ${err.message}`);
    process.exit(2);
  });
}
