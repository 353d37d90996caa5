#!/usr/bin/env node
// Loopback stand-in for the realtime service: the JSON form of its WebSocket protocol, enough for the
// viewer's client and the official JavaScript client (connect with a key, heartbeats, attach/detach,
// publish with acknowledgement, fan-out to the channel's attached connections, presence enter, close).
// Prints one JSON line on stdout once listening: {"ready":true,"host":"127.0.0.1","port":N,"url":"wss://..."}
// With --control it takes one command a line on stdin, to provoke what a client must survive, and answers
// each with one JSON line on stdout:
//   silence               every open connection hears nothing more (no heartbeats, replies or messages)
//   detach CHANNEL        the service detaches every connection attached to CHANNEL
//   nack N [TEXT]         the next N publications are refused (NACK, code 40160, TEXT as the message)
//   drop                  every connection is cut without a closing frame
//   status                open connections, silent ones among them, attachments per channel
import { readFileSync } from "node:fs";
import { createServer as createHttpsServer } from "node:https";
import { createServer as createHttpServer } from "node:http";
import { createHash, randomBytes, timingSafeEqual } from "node:crypto";
import { createInterface } from "node:readline";
import { parseArgs } from "node:util";
import { WebSocketServer } from "ws";
import { isLoopback, loadSettings, pick } from "../lib/settings.mjs";
import { runAsProgram } from "../lib/main.mjs";

const USAGE = `usage: standin.mjs [options]
  --settings FILE     JSON settings (realtime_key, realtime_port, cert_file, key_file)
  --api-key KEY       the one accepted key (prefer the settings file: options show in process lists)
  --cert FILE --key FILE   serve wss:// with this certificate chain and key (PEM); plain ws:// without
  --host ADDR         loopback address to listen on (default 127.0.0.1)
  --port N            port; 0 picks a free one (default 8885)
  --heartbeat-ms N    heartbeat period and the maxIdleInterval announced to clients (default 15000)
  --control           read control commands on stdin (see the header of this file)
  --verbose           log connections, attachments and publications (never the key) to stderr`;

// Protocol message actions.
export const A = {
  HEARTBEAT: 0,
  ACK: 1,
  NACK: 2,
  CONNECT: 3,
  CONNECTED: 4,
  DISCONNECT: 5,
  DISCONNECTED: 6,
  CLOSE: 7,
  CLOSED: 8,
  ERROR: 9,
  ATTACH: 10,
  ATTACHED: 11,
  DETACH: 12,
  DETACHED: 13,
  PRESENCE: 14,
  MESSAGE: 15,
};
// Channel mode flags granted on attach: presence, publish, subscribe, presence subscribe.
const MODES = (1 << 16) | (1 << 17) | (1 << 18) | (1 << 19);

const digest = (t) =>
  createHash("sha256")
    .update(String(t ?? ""), "utf8")
    .digest();
const keyMatches = (expected, given) => given != null && timingSafeEqual(digest(expected), digest(given));

export async function startStandin(opts) {
  const host = opts.host ?? "127.0.0.1";
  if (!isLoopback(host)) throw new Error(`refusing to listen on ${host}: loopback only`);
  if (!opts.apiKey) throw new Error("an API key is required (--api-key or realtime_key)");
  const heartbeatMs = opts.heartbeatMs ?? 15000;
  const log = opts.verbose ? (...a) => console.error("[realtime-standin]", ...a) : () => {};
  const tls = Boolean(opts.cert && opts.key);
  const server = tls
    ? createHttpsServer({ cert: readFileSync(opts.cert), key: readFileSync(opts.key) })
    : createHttpServer();
  server.on("request", (req, res) => res.writeHead(404).end());
  const wss = new WebSocketServer({ server });
  const channels = new Map(); // name -> Set of connections attached
  const silent = new WeakSet(); // connections that hear nothing more
  let serial = 0;
  let refusals = { left: 0, message: "" };

  const send = (ws, frame) => ws.readyState === ws.OPEN && !silent.has(ws) && ws.send(JSON.stringify(frame));
  const members = (name) => channels.get(name) ?? channels.set(name, new Set()).get(name);

  wss.on("connection", (ws, req) => {
    const q = new URL(req.url, "http://x").searchParams;
    if (q.get("format") && q.get("format") !== "json") {
      send(ws, { action: A.ERROR, error: { code: 40000, statusCode: 400, message: "only format=json" } });
      return ws.close();
    }
    if (!keyMatches(opts.apiKey, q.get("key"))) {
      log("refused a connection: invalid key");
      send(ws, { action: A.ERROR, error: { code: 40101, statusCode: 401, message: "Invalid credentials" } });
      return ws.close();
    }
    const id = randomBytes(6).toString("hex");
    const conn = { id, key: `${id}!${randomBytes(8).toString("hex")}`, echo: q.get("echo") !== "false" };
    const clientId = q.get("clientId") ?? undefined;
    log(`connected ${id}`);
    send(ws, {
      action: A.CONNECTED,
      connectionId: id,
      connectionKey: conn.key,
      connectionSerial: -1,
      connectionDetails: {
        clientId,
        connectionKey: conn.key,
        maxMessageSize: 65536,
        maxFrameSize: 524288,
        maxInboundRate: 50,
        maxIdleInterval: heartbeatMs,
        connectionStateTtl: 120000,
        serverId: "realtime-standin",
      },
    });
    const beat = setInterval(() => send(ws, { action: A.HEARTBEAT }), heartbeatMs);
    const attached = new Set();
    const detachAll = () => attached.forEach((c) => channels.get(c)?.delete(ws));

    const fanOut = (channel, frame, from) => {
      for (const peer of channels.get(channel) ?? []) if (peer !== from || conn.echo) send(peer, frame);
    };

    ws.on("message", (raw, isBinary) => {
      let m;
      try {
        if (isBinary) throw new Error("binary frame");
        m = JSON.parse(raw.toString("utf8"));
      } catch {
        send(ws, { action: A.ERROR, error: { code: 40000, statusCode: 400, message: "unreadable frame" } });
        return;
      }
      switch (m.action) {
        case A.HEARTBEAT:
          return send(ws, { action: A.HEARTBEAT, id: m.id });
        case A.ATTACH:
          members(m.channel).add(ws);
          attached.add(m.channel);
          log(`${id} attached ${m.channel}`);
          return send(ws, {
            action: A.ATTACHED,
            channel: m.channel,
            flags: MODES,
            channelSerial: `${serial}`,
          });
        case A.DETACH:
          channels.get(m.channel)?.delete(ws);
          attached.delete(m.channel);
          return send(ws, { action: A.DETACHED, channel: m.channel });
        case A.MESSAGE:
        case A.PRESENCE: {
          const items = (m.action === A.MESSAGE ? m.messages : m.presence) ?? [];
          const base = `${id}:${m.msgSerial ?? serial}`;
          const timestamp = Date.now();
          const out = items.map((x, i) => ({
            ...x,
            id: x.id ?? `${base}:${i}`,
            connectionId: id,
            timestamp,
            clientId: x.clientId ?? clientId,
            ...(m.action === A.PRESENCE ? { action: x.action ?? 2 } : {}),
          }));
          ++serial;
          if (m.action === A.MESSAGE && refusals.left > 0) {
            refusals.left -= 1;
            log(`${id} refused a publication on ${m.channel}`);
            const error = { code: 40160, statusCode: 401, message: refusals.message };
            return send(ws, { action: A.NACK, msgSerial: m.msgSerial, count: 1, error });
          }
          log(`${id} published ${items.map((x) => x.name ?? "(presence)").join(", ")} on ${m.channel}`);
          if (m.msgSerial !== undefined) send(ws, { action: A.ACK, msgSerial: m.msgSerial, count: 1 });
          const key = m.action === A.MESSAGE ? "messages" : "presence";
          return fanOut(
            m.channel,
            { action: m.action, channel: m.channel, id: base, connectionId: id, timestamp, [key]: out },
            ws,
          );
        }
        case A.CLOSE:
          send(ws, { action: A.CLOSED });
          return ws.close();
        default:
          return undefined; // AUTH, SYNC and the rest are not used by the clients this serves
      }
    });
    ws.on("close", () => {
      clearInterval(beat);
      detachAll();
      log(`closed ${id}`);
    });
    ws.on("error", () => {});
  });

  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(opts.port ?? 8885, host, resolve);
  });
  const port = server.address().port;
  const shown = host.includes(":") ? `[${host}]` : host;

  // One control command (see the header); returns what it did.
  function control(line) {
    const [command, ...rest] = line.trim().split(/\s+/);
    const open = [...wss.clients].filter((ws) => ws.readyState === ws.OPEN);
    switch (command) {
      case "silence":
        open.forEach((ws) => silent.add(ws));
        return { control: command, connections: open.length };
      case "detach": {
        const [channel] = rest;
        const attached = [...(channels.get(channel) ?? [])];
        for (const ws of attached) {
          send(ws, {
            action: A.DETACHED,
            channel,
            error: { code: 90198, statusCode: 500, message: "detached" },
          });
          channels.get(channel).delete(ws);
        }
        return { control: command, channel, connections: attached.length };
      }
      case "nack": {
        const [count, ...text] = rest;
        refusals = { left: Number(count) || 1, message: text.join(" ") || "publication refused" };
        return { control: command, count: refusals.left };
      }
      case "drop":
        open.forEach((ws) => ws.terminate());
        return { control: command, connections: open.length };
      case "status":
        return {
          control: command,
          connections: open.length,
          silent: open.filter((ws) => silent.has(ws)).length,
          attached: Object.fromEntries([...channels].map(([name, set]) => [name, set.size])),
        };
      default:
        return { control: command, error: "unknown command" };
    }
  }

  return {
    host,
    port,
    url: `${tls ? "wss" : "ws"}://${shown}:${port}/`,
    control,
    close: () =>
      new Promise((resolve) => {
        for (const c of wss.clients) c.terminate();
        wss.close();
        server.close(() => resolve());
      }),
  };
}

async function main() {
  const { values: a } = parseArgs({
    args: process.argv.slice(2),
    options: {
      settings: { type: "string" },
      "api-key": { type: "string" },
      cert: { type: "string" },
      key: { type: "string" },
      host: { type: "string" },
      port: { type: "string" },
      "heartbeat-ms": { type: "string" },
      verbose: { type: "boolean", default: false },
      control: { type: "boolean", default: false },
      help: { type: "boolean", default: false },
    },
  });
  if (a.help) return console.log(USAGE);
  const s = loadSettings(a.settings);
  const port = Number(pick(a.port, s.realtime_port, 8885));
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error("bad port");
  const standin = await startStandin({
    apiKey: pick(a["api-key"], s.realtime_key),
    cert: pick(a.cert, s.cert_file),
    key: pick(a.key, s.key_file),
    host: a.host,
    port,
    heartbeatMs: a["heartbeat-ms"] ? Number(a["heartbeat-ms"]) : undefined,
    verbose: a.verbose,
  });
  console.log(JSON.stringify({ ready: true, host: standin.host, port: standin.port, url: standin.url }));
  if (a.control) {
    createInterface({ input: process.stdin }).on("line", (line) => {
      if (line.trim()) console.log(JSON.stringify(standin.control(line)));
    });
  }
  const stop = () => standin.close().then(() => process.exit(0));
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}

runAsProgram(import.meta.url, "realtime-standin", main);
