#!/usr/bin/env node
// Loopback MQTT broker for tests and the demo: MQTT over WebSocket over TLS (path /mqtt by default)
// and, optionally, plain MQTT over TCP. Prints one JSON line on stdout once listening:
//   {"ready":true,"host":"127.0.0.1","wss_port":N,"mqtt_port":M|null,"url":"wss://127.0.0.1:N/mqtt"}
import { readFileSync, realpathSync } from 'node:fs';
import { createServer as createHttpsServer } from 'node:https';
import { createServer as createTcpServer } from 'node:net';
import { createHash, timingSafeEqual } from 'node:crypto';
import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';
import { Aedes } from 'aedes';
import { WebSocketServer, createWebSocketStream } from 'ws';
import { isLoopback, loadSettings, pick } from '../lib/settings.mjs';

const USAGE = `usage: broker.mjs [options]
  --settings FILE     JSON settings (broker_username, broker_password, cert_file, key_file, wss_port, mqtt_port)
  --cert FILE         server certificate chain (PEM)
  --key FILE          server private key (PEM)
  --host ADDR         loopback address to listen on (default 127.0.0.1)
  --port N            WebSocket-over-TLS port; 0 picks a free one (default 8884)
  --ws-path PATH      WebSocket path (default /mqtt)
  --mqtt-port N       also listen for plain MQTT over TCP on N (0 picks a free one); off by default
  --username NAME     required user name
  --password TEXT     required password (prefer the settings file: options show in process lists)
  --anonymous         accept clients without credentials (public-broker stand-in)
  --verbose           log connections, subscriptions and publications to stderr`;

function parse(argv) {
  const { values } = parseArgs({
    args: argv,
    options: {
      settings: { type: 'string' },
      cert: { type: 'string' },
      key: { type: 'string' },
      host: { type: 'string' },
      port: { type: 'string' },
      'ws-path': { type: 'string' },
      'mqtt-port': { type: 'string' },
      username: { type: 'string' },
      password: { type: 'string' },
      anonymous: { type: 'boolean', default: false },
      verbose: { type: 'boolean', default: false },
      help: { type: 'boolean', default: false },
    },
  });
  return values;
}

function digest(text) {
  return createHash('sha256').update(String(text ?? ''), 'utf8').digest();
}

// Constant-time comparison of both fields; hashing first makes the lengths equal.
export function credentialsMatch(expected, username, password) {
  const u = timingSafeEqual(digest(expected.username), digest(username));
  const p = timingSafeEqual(digest(expected.password), digest(password));
  return u && p && username != null && password != null;
}

function toPort(text, fallback) {
  if (text === undefined || text === null || text === '') return fallback;
  const n = Number(text);
  if (!Number.isInteger(n) || n < 0 || n > 65535) throw new Error(`bad port: ${text}`);
  return n;
}

export async function startBroker(opts) {
  const host = opts.host ?? '127.0.0.1';
  if (!isLoopback(host)) throw new Error(`refusing to listen on ${host}: loopback only`);
  if (!opts.cert || !opts.key) throw new Error('--cert and --key are required');
  if (!opts.anonymous && (!opts.username || !opts.password)) {
    throw new Error('user name and password required (or --anonymous)');
  }
  const log = opts.verbose ? (...a) => console.error('[test-broker]', ...a) : () => {};

  const aedes = await Aedes.createBroker();
  aedes.authenticate = (client, username, password, done) => {
    if (opts.anonymous) return done(null, true);
    const ok = credentialsMatch(
      { username: opts.username, password: opts.password },
      username,
      password === undefined ? undefined : Buffer.from(password).toString('utf8'),
    );
    if (!ok) {
      console.error(`[test-broker] refused client ${client?.id ?? '?'}: bad user name or password`);
      const err = new Error('bad user name or password');
      err.returnCode = 4;
      return done(err, false);
    }
    return done(null, true);
  };
  aedes.on('client', (c) => log('client connected', c.id));
  aedes.on('clientDisconnect', (c) => log('client disconnected', c.id));
  aedes.on('subscribe', (subs, c) => log('subscribe', c?.id, subs.map((s) => s.topic).join(' ')));
  aedes.on('publish', (p, c) => {
    if (c) log('publish', c.id, p.topic, `${p.payload.length} bytes`, p.retain ? 'retained' : '');
  });

  const https = createHttpsServer({ cert: readFileSync(opts.cert), key: readFileSync(opts.key) });
  const wss = new WebSocketServer({ server: https, path: opts.wsPath ?? '/mqtt' });
  wss.on('connection', (socket, req) => {
    const stream = createWebSocketStream(socket);
    stream.on('error', () => socket.terminate());
    aedes.handle(stream, req);
  });
  await new Promise((res, rej) => {
    https.once('error', rej);
    https.listen(opts.port ?? 8884, host, res);
  });

  let tcp = null;
  if (opts.mqttPort !== undefined && opts.mqttPort !== null) {
    tcp = createTcpServer(aedes.handle);
    await new Promise((res, rej) => {
      tcp.once('error', rej);
      tcp.listen(opts.mqttPort, host, res);
    });
  }

  const wssPort = https.address().port;
  const info = {
    ready: true,
    host,
    wss_port: wssPort,
    mqtt_port: tcp ? tcp.address().port : null,
    url: `wss://${host.includes(':') ? `[${host}]` : host}:${wssPort}${opts.wsPath ?? '/mqtt'}`,
  };

  const close = async () => {
    for (const c of wss.clients) c.terminate();
    await new Promise((r) => wss.close(() => r()));
    https.closeAllConnections?.();
    await new Promise((r) => https.close(() => r()));
    if (tcp) await new Promise((r) => tcp.close(() => r()));
    await new Promise((r) => aedes.close(() => r()));
  };
  return { info, aedes, close };
}

async function main() {
  const args = parse(process.argv.slice(2));
  if (args.help) {
    console.log(USAGE);
    return;
  }
  const s = loadSettings(args.settings);
  const broker = await startBroker({
    host: pick(args.host, s.host),
    port: toPort(pick(args.port, s.wss_port), 8884),
    wsPath: pick(args['ws-path'], s.ws_path),
    mqttPort: toPort(pick(args['mqtt-port'], s.mqtt_port), undefined),
    cert: pick(args.cert, s.cert_file),
    key: pick(args.key, s.key_file),
    username: pick(args.username, s.broker_username),
    password: pick(args.password, s.broker_password),
    anonymous: args.anonymous || s.anonymous === true,
    verbose: args.verbose,
  });
  process.stdout.write(`${JSON.stringify(broker.info)}\n`);
  const stop = () => broker.close().then(() => process.exit(0), () => process.exit(1));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (process.argv[1] && import.meta.url === pathToFileURL(realpathSync(process.argv[1])).href) {
  main().catch((err) => {
    console.error(`[test-broker] ${err.message}`);
    process.exit(2);
  });
}
