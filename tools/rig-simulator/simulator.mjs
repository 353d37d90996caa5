#!/usr/bin/env node
// Rig simulator: publishes well records, comments, configuration and the allowed-users list as a rig's
// logger does, encrypted and compressed, to a loopback MQTT broker (wss:// or mqtt://), or with --realtime
// to the loopback realtime-service stand-in on the channel quenbrask/<tx>. Can also write a history file of
// stored-form records (one JSON object per line).
import { createWriteStream, readFileSync, realpathSync } from "node:fs";
import { parseArgs } from "node:util";
import { pathToFileURL } from "node:url";
import { deflateSync } from "node:zlib";
import * as Ably from "ably";
import mqtt from "mqtt";
import { encodePayload, decodePayload } from "../lib/payload.mjs";
import { isLoopback, loadSettings, pick } from "../lib/settings.mjs";
import { clientOptions, rerunTrusting } from "../realtime-standin/publish.mjs";
import { RigModel, storedRecord } from "./model.mjs";
import {
  allowedUsersMessage,
  commentDeleteMessage,
  commentMessage,
  configMessage,
  envelope,
  topics,
} from "./messages.mjs";

const USAGE = `usage: simulator.mjs [options]
  --settings FILE          JSON settings (broker_url, broker_username, broker_password, passphrase, tx_id,
                           ca_file, mongo_cloud_uri; realtime_url, realtime_key with --realtime)
  --url URL                broker, wss://127.0.0.1:PORT/mqtt or mqtt://127.0.0.1:PORT (loopback only);
                           with --realtime the stand-in, wss://127.0.0.1:PORT/
  --realtime               publish to the realtime-service stand-in instead of the broker: the data topic
                           as the zlib-compressed envelope text, every other message as its JSON text,
                           nothing encrypted or retained
  --api-key KEY            realtime-service key (prefer the settings file)
  --username NAME --password TEXT   broker login (prefer the settings file)
  --ca FILE                CA bundle that signed the broker's certificate
  --passphrase TEXT        feed passphrase (prefer the settings file)
  --tx ID                  transmission id (topics korvane/<tx>/...)
  --rate R                 records per second (default 1)
  --count N                stop after N well records (default: run until stopped)
  --seed N                 random seed (default 1)
  --rop FT_PER_HR          mean rate of penetration (default 90; a demo may use 600)
  --stand-length FT        drilled length between connections (default 93)
  --connection-seconds S   length of a connection (default 180)
  --gas-peak-seconds S     time between gas peak starts; peaks alternate oil-like and gas-like (default 600)
  --start-depth FT         hole depth at start (default 8450)
  --well-id ID --well-name NAME     identity of the well
  --cloud                  records say the rig stores the well in the cloud (enableCloudStorage true)
  --timestamp-ms           send timestamp as milliseconds since 1970 instead of ISO text
  --comment-every N        publish a comment every N records (default 60; 0 = none)
  --delete-every N         delete the previous comment after every Nth comment (default 3; 0 = never)
  --config-every N         republish the configuration every N records (default 0 = at start only)
  --alias KEY=LABEL        override one alias in the configuration (repeatable), e.g. hook_load_alias=HKLD
  --allowed-user EMAIL[:blocked]    include in the allowed-users list (repeatable); sent retained at start
  --retain-data            publish well records retained (to exercise the viewer's retained clearing)
  --history-file FILE      also write each record in stored form, one JSON line each
  --offline                do not connect; only write --history-file (needs --count), as fast as possible
  --start ISO              simulated time of the first record (offline default: count records ending now)
  --quiet                  no progress lines on stderr`;

function parse(argv) {
  const { values } = parseArgs({
    args: argv,
    options: {
      settings: { type: "string" },
      url: { type: "string" },
      realtime: { type: "boolean", default: false },
      "api-key": { type: "string" },
      username: { type: "string" },
      password: { type: "string" },
      ca: { type: "string" },
      passphrase: { type: "string" },
      tx: { type: "string" },
      rate: { type: "string" },
      count: { type: "string" },
      seed: { type: "string" },
      rop: { type: "string" },
      "stand-length": { type: "string" },
      "connection-seconds": { type: "string" },
      "gas-peak-seconds": { type: "string" },
      "start-depth": { type: "string" },
      "well-id": { type: "string" },
      "well-name": { type: "string" },
      cloud: { type: "boolean", default: false },
      "timestamp-ms": { type: "boolean", default: false },
      "comment-every": { type: "string" },
      "delete-every": { type: "string" },
      "config-every": { type: "string" },
      alias: { type: "string", multiple: true, default: [] },
      "allowed-user": { type: "string", multiple: true, default: [] },
      "retain-data": { type: "boolean", default: false },
      "history-file": { type: "string" },
      offline: { type: "boolean", default: false },
      start: { type: "string" },
      quiet: { type: "boolean", default: false },
      help: { type: "boolean", default: false },
    },
  });
  return values;
}

function num(text, fallback, name) {
  if (text === undefined) return fallback;
  const n = Number(text);
  if (!Number.isFinite(n)) throw new Error(`--${name}: not a number: ${text}`);
  return n;
}

export function resolveOptions(args) {
  const s = loadSettings(args.settings);
  const o = {
    realtime: args.realtime,
    url: pick(args.url, args.realtime ? s.realtime_url : s.broker_url),
    apiKey: pick(args["api-key"], s.realtime_key),
    username: pick(args.username, s.broker_username),
    password: pick(args.password, s.broker_password),
    ca: pick(args.ca, s.ca_file),
    passphrase: pick(args.passphrase, s.passphrase),
    tx: pick(args.tx, s.tx_id),
    mongoUri: pick(s.mongo_cloud_uri, ""),
    rate: num(args.rate, 1, "rate"),
    count: args.count === undefined ? Infinity : num(args.count, 0, "count"),
    seed: num(args.seed, 1, "seed"),
    rop: num(args.rop, 90, "rop"),
    standLength: num(args["stand-length"], 93, "stand-length"),
    connectionSeconds: num(args["connection-seconds"], 180, "connection-seconds"),
    gasPeakSeconds: num(args["gas-peak-seconds"], 600, "gas-peak-seconds"),
    startDepth: num(args["start-depth"], 8450, "start-depth"),
    commentEvery: num(args["comment-every"], 60, "comment-every"),
    deleteEvery: num(args["delete-every"], 3, "delete-every"),
    configEvery: num(args["config-every"], 0, "config-every"),
    identity: {
      ...(args["well-id"] ? { well_id: args["well-id"] } : {}),
      ...(args["well-name"] ? { well_name: args["well-name"] } : {}),
    },
    aliases: Object.fromEntries(
      args.alias.map((a) => {
        const i = a.indexOf("=");
        if (i < 1) throw new Error(`--alias: expected KEY=LABEL, got ${a}`);
        return [a.slice(0, i), a.slice(i + 1)];
      }),
    ),
    allowedUsers: args["allowed-user"].map((u) => {
      const [email, flag] = u.split(/:(?=blocked$|allowed$)/);
      return { email, is_blocked: flag === "blocked" };
    }),
    cloud: args.cloud,
    timestampForm: args["timestamp-ms"] ? "ms" : "iso",
    retainData: args["retain-data"],
    historyFile: args["history-file"],
    offline: args.offline,
    start: args.start,
    quiet: args.quiet,
  };
  if (!(o.rate > 0)) throw new Error("--rate must be above 0");
  if (o.offline) {
    if (!o.historyFile || !Number.isFinite(o.count))
      throw new Error("--offline needs --history-file and --count");
  } else {
    if (!o.url) throw new Error("broker URL required (--url or settings broker_url)");
    const u = new URL(o.url);
    const schemes = o.realtime ? ["wss:", "ws:"] : ["wss:", "mqtt:", "ws:", "mqtts:"];
    if (!schemes.includes(u.protocol)) throw new Error(`unsupported URL ${o.url}`);
    if (!isLoopback(u.hostname.replace(/^\[|\]$/g, "")))
      throw new Error(`refusing ${u.hostname}: loopback only`);
    if (o.realtime && !o.apiKey)
      throw new Error("realtime-service key required (--api-key or settings realtime_key)");
    if (!o.realtime && !o.passphrase)
      throw new Error("feed passphrase required (--passphrase or settings passphrase)");
    if (!o.tx) throw new Error("transmission id required (--tx or settings tx_id)");
  }
  return o;
}

const MARKER_MS = 120000;

// Turns the model's records into stored-form lines, with a depth marker at most every 120 s.
export class HistoryWriter {
  constructor(file) {
    this.out = createWriteStream(file, { flags: "w" });
    this.lastMarker = null;
  }
  write(record) {
    const t = typeof record.timestamp === "number" ? record.timestamp : Date.parse(record.timestamp);
    let marker = null;
    if (this.lastMarker === null || t - this.lastMarker >= MARKER_MS) {
      marker = record.measured_depth;
      this.lastMarker = t;
    }
    this.out.write(`${JSON.stringify(storedRecord(record, marker))}\n`);
  }
  close() {
    return new Promise((r) => this.out.end(r));
  }
}

async function runOffline(o, log) {
  const intervalMs = 1000 / o.rate;
  const startMs = o.start ? Date.parse(o.start) : Date.now() - o.count * intervalMs;
  if (!Number.isFinite(startMs)) throw new Error(`--start: not a date: ${o.start}`);
  const model = new RigModel({ ...o, startMs: startMs - intervalMs });
  const history = new HistoryWriter(o.historyFile);
  for (let i = 0; i < o.count; i++) history.write(model.step(intervalMs / 1000));
  await history.close();
  log(`wrote ${o.count} records to ${o.historyFile}`);
}

function publish(client, topic, payload, retain = false) {
  return new Promise((res, rej) =>
    client.publish(topic, payload, { qos: 0, retain }, (e) => (e ? rej(e) : res())),
  );
}

// The broker: every message encrypted and compressed; viewers announce themselves (plain JSON, or encoded
// like the rig's own messages).
async function brokerLink(o, t, note) {
  const client = await mqtt.connectAsync(o.url, {
    protocolVersion: 4,
    clientId: `rig-logger-${o.tx}-${Math.random().toString(36).slice(2, 8)}`,
    username: o.username,
    password: o.password,
    ca: o.ca ? readFileSync(o.ca) : undefined,
    rejectUnauthorized: true,
    reconnectPeriod: 3000,
    connectTimeout: 30000,
  });
  client.on("error", (e) => note.log(`broker error: ${e.message}`));
  client.on("message", (topic, payload) => {
    if (topic.startsWith("korvane/online/")) return note(topic.split("/").pop(), "online");
    let msg = null;
    try {
      msg = decodePayload(payload, o.passphrase)?.message;
    } catch {
      try {
        msg = JSON.parse(payload.toString("utf8"));
      } catch {
        return undefined;
      }
    }
    return note(msg?.data?.email_address, "connected");
  });
  await client.subscribeAsync([t.presence, t.online], { qos: 0 });
  return {
    send: (topic, message, retain = false) =>
      publish(client, topic, encodePayload(message, o.passphrase), retain),
    close: () => client.endAsync(),
  };
}

// The realtime service: one channel, topics as message names; the data topic carries the zlib-compressed
// envelope text, every other name its JSON text; nothing is retained there.
async function realtimeLink(o, t, note) {
  const client = new Ably.Realtime({ ...clientOptions(o.url, o.apiKey), echoMessages: false });
  await new Promise((resolve, reject) => {
    client.connection.once("connected", resolve);
    client.connection.once("failed", (change) =>
      reject(new Error(`realtime service: ${change.reason?.message}`)),
    );
  });
  const channel = client.channels.get(`quenbrask/${o.tx}`);
  await channel.subscribe((m) => {
    if (m.name.startsWith("korvane/online/")) return note(m.name.split("/").pop(), "online");
    if (m.name !== t.presence) return undefined;
    try {
      return note(JSON.parse(String(m.data))?.data?.email_address, "connected");
    } catch {
      return undefined;
    }
  });
  return {
    send: (name, message) => {
      const text = JSON.stringify(message);
      return channel.publish(name, name === t.welldata ? deflateSync(Buffer.from(text, "utf8")) : text);
    },
    close: async () => client.close(),
  };
}

async function runLive(o, log) {
  const t = topics(o.tx);
  const intervalMs = 1000 / o.rate;
  const startMs = o.start ? Date.parse(o.start) : Date.now();
  const model = new RigModel({ ...o, startMs: startMs - intervalMs });
  const history = o.historyFile ? new HistoryWriter(o.historyFile) : null;

  // The logger only notes who is watching.
  const viewers = new Set();
  const note = (who, how) => {
    if (who && !viewers.has(who)) {
      viewers.add(who);
      log(`viewer ${how}: ${who}`);
    }
  };
  note.log = log;
  const link = await (o.realtime ? realtimeLink : brokerLink)(o, t, note);
  process.stdout.write(`${JSON.stringify({ connected: true, tx: o.tx })}\n`);

  await link.send(t.config, configMessage(o.aliases), true);
  if (o.allowedUsers.length) await link.send(t.allowedUsers, allowedUsersMessage(o.allowedUsers), true);
  await link.send(t.loggerStatus, { status: "online", app_mode: "Simulation" });
  await link.send(t.welldata, envelope("wits_connected"));

  let stopping = false;
  const stop = () => {
    stopping = true;
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);

  let sent = 0;
  let comments = 0;
  let lastCommentId = null;
  const t0 = Date.now();
  while (!stopping && sent < o.count) {
    const record = model.step(intervalMs / 1000);
    await link.send(t.welldata, envelope("well_data", record), o.retainData);
    history?.write(record);
    sent += 1;
    if (o.commentEvery > 0 && sent % o.commentEvery === 0) {
      comments += 1;
      const msg = commentMessage(record, comments, model.rand);
      await link.send(t.commentAdd, msg);
      if (o.deleteEvery > 0 && comments % o.deleteEvery === 0 && lastCommentId) {
        await link.send(t.commentDelete, commentDeleteMessage(lastCommentId));
      }
      lastCommentId = msg.data._id;
    }
    if (o.configEvery > 0 && sent % o.configEvery === 0) {
      await link.send(t.config, configMessage(o.aliases), true);
      if (o.allowedUsers.length) await link.send(t.allowedUsers, allowedUsersMessage(o.allowedUsers), true);
    }
    if (sent % Math.max(1, Math.round(10 * o.rate)) === 0) {
      log(`${sent} records, depth ${record.measured_depth} ft, ${record.rig_activity_text}`);
    }
    // Pace against the start time so the rate does not drift.
    const wait = t0 + sent * intervalMs - Date.now();
    if (sent < o.count && wait > 0) await new Promise((r) => setTimeout(r, wait));
  }
  await history?.close();
  await link.close();
  process.stdout.write(`${JSON.stringify({ done: true, records: sent })}\n`);
}

async function main() {
  const args = parse(process.argv.slice(2));
  if (args.help) {
    console.log(USAGE);
    return;
  }
  const o = resolveOptions(args);
  // The official client reads a test CA only from the environment at start.
  if (o.realtime && !o.offline && rerunTrusting(o.ca)) return;
  const log = o.quiet ? () => {} : (m) => console.error(`[rig-simulator] ${m}`);
  if (o.offline) await runOffline(o, log);
  else await runLive(o, log);
}

if (process.argv[1] && import.meta.url === pathToFileURL(realpathSync(process.argv[1])).href) {
  main().catch((err) => {
    console.error(`[rig-simulator] ${err.message}`);
    process.exit(2);
  });
}
