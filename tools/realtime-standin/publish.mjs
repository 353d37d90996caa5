#!/usr/bin/env node
// Publishes one message on the rig's realtime channel `quenbrask/<tx>` with the service's official
// JavaScript client, as the rig does: the data topic carries the zlib-compressed envelope text (binary),
// every other name its JSON text.
//   publish.mjs --settings FILE --name-suffix welldata --json '{"action":"wits_connected"}'
import { spawn } from "node:child_process";
import { deflateSync } from "node:zlib";
import { parseArgs } from "node:util";
import * as Ably from "ably";
import { isLoopback, loadSettings, pick } from "../lib/settings.mjs";
import { runAsProgram } from "../lib/main.mjs";

const USAGE = `usage: publish.mjs [options]
  --settings FILE       JSON settings (realtime_url, realtime_key, tx_id, ca_file)
  --url URL             the stand-in, wss://127.0.0.1:PORT/ (loopback only)
  --api-key KEY --tx ID --ca FILE
  --name NAME | --name-suffix SUFFIX   message name, or korvane/<tx>/SUFFIX
  --json TEXT           the message's JSON text
  --deflate             send the zlib-compressed text as binary data (default for the welldata name)`;

// Node reads extra certificate authorities only at start: when `ca` is not trusted yet, runs this program
// again trusting it, passes signals on and exits with its status. Returns whether it did.
export function rerunTrusting(ca) {
  if (!ca || process.env.NODE_EXTRA_CA_CERTS === ca) return false;
  const child = spawn(process.execPath, process.argv.slice(1), {
    stdio: "inherit",
    env: { ...process.env, NODE_EXTRA_CA_CERTS: ca },
  });
  for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => child.kill(signal));
  child.on("exit", (code) => process.exit(code ?? 1));
  return true;
}

// Options for the official client pointed at a loopback stand-in.
export function clientOptions(url, key) {
  const u = new URL(url);
  return {
    key,
    endpoint: u.hostname.replace(/^\[|\]$/g, ""),
    tls: u.protocol === "wss:",
    tlsPort: Number(u.port),
    port: Number(u.port),
    fallbackHosts: [],
    useBinaryProtocol: false,
    logLevel: 0,
  };
}

async function main() {
  const { values: a } = parseArgs({
    args: process.argv.slice(2),
    options: {
      settings: { type: "string" },
      url: { type: "string" },
      "api-key": { type: "string" },
      tx: { type: "string" },
      ca: { type: "string" },
      name: { type: "string" },
      "name-suffix": { type: "string" },
      json: { type: "string" },
      deflate: { type: "boolean" },
      help: { type: "boolean", default: false },
    },
  });
  if (a.help) return console.log(USAGE);
  const s = loadSettings(a.settings);
  if (rerunTrusting(pick(a.ca, s.ca_file))) return;
  const url = pick(a.url, s.realtime_url);
  if (!url || !isLoopback(new URL(url).hostname.replace(/^\[|\]$/g, "")))
    throw new Error("loopback URL required");
  const tx = pick(a.tx, s.tx_id);
  const name = a.name ?? (a["name-suffix"] && tx ? `korvane/${tx}/${a["name-suffix"]}` : null);
  if (!name || !tx || a.json === undefined)
    throw new Error("--name or --name-suffix, --tx and --json required");
  const deflate = a.deflate ?? name === `korvane/${tx}/welldata`;
  const data = deflate ? deflateSync(Buffer.from(a.json, "utf8")) : a.json;

  const client = new Ably.Realtime(clientOptions(url, pick(a["api-key"], s.realtime_key)));
  try {
    await client.connection.once("connected");
    await client.channels.get(`quenbrask/${tx}`).publish(name, data);
    console.log(JSON.stringify({ published: true, name, bytes: Buffer.byteLength(data) }));
  } finally {
    client.close();
  }
}

runAsProgram(import.meta.url, "realtime-publish", main);
