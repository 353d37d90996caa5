#!/usr/bin/env node
// Publishes one message, encoded as the rig's logger does, to one topic; for tests that need a
// particular message (a blocked allowed-users list, a comment deletion, a malformed payload).
//   publish.mjs --settings FILE --topic-suffix users/remote/allowedusers --json '{"data":[...]}'
import { readFileSync, realpathSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';
import mqtt from 'mqtt';
import { encodePayload } from '../lib/payload.mjs';
import { isLoopback, loadSettings, pick } from '../lib/settings.mjs';

const USAGE = `usage: publish.mjs [options]
  --settings FILE            JSON settings (broker_url, broker_username, broker_password, passphrase, tx_id, ca_file)
  --url URL --username NAME --password TEXT --ca FILE --passphrase TEXT --tx ID   as for simulator.mjs
  --topic TOPIC              full topic, or
  --topic-suffix SUFFIX      topic korvane/<tx>/SUFFIX
  --json TEXT | --json-file FILE   the message (JSON)
  --retain                   publish retained
  --empty                    publish an empty payload (with --retain: clears the retained message)
  --single-encode            encrypt the JSON text itself instead of its JSON string form
  --gzip                     gzip header instead of zlib's
  --plain                    publish the JSON text as is, without compression or encryption`;

async function main() {
  const { values: a } = parseArgs({
    args: process.argv.slice(2),
    options: {
      settings: { type: 'string' },
      url: { type: 'string' },
      username: { type: 'string' },
      password: { type: 'string' },
      ca: { type: 'string' },
      passphrase: { type: 'string' },
      tx: { type: 'string' },
      topic: { type: 'string' },
      'topic-suffix': { type: 'string' },
      json: { type: 'string' },
      'json-file': { type: 'string' },
      retain: { type: 'boolean', default: false },
      empty: { type: 'boolean', default: false },
      'single-encode': { type: 'boolean', default: false },
      gzip: { type: 'boolean', default: false },
      plain: { type: 'boolean', default: false },
      help: { type: 'boolean', default: false },
    },
  });
  if (a.help) {
    console.log(USAGE);
    return;
  }
  const s = loadSettings(a.settings);
  const url = pick(a.url, s.broker_url);
  if (!url) throw new Error('broker URL required');
  if (!isLoopback(new URL(url).hostname.replace(/^\[|\]$/g, ''))) throw new Error('loopback only');
  const tx = pick(a.tx, s.tx_id);
  const topic = a.topic ?? (a['topic-suffix'] && tx ? `korvane/${tx}/${a['topic-suffix']}` : null);
  if (!topic) throw new Error('--topic, or --topic-suffix with a transmission id, required');

  let payload = Buffer.alloc(0);
  if (!a.empty) {
    const text = a.json ?? (a['json-file'] ? readFileSync(a['json-file'], 'utf8') : null);
    if (text === null) throw new Error('--json, --json-file or --empty required');
    const message = JSON.parse(text);
    if (a.plain) payload = Buffer.from(JSON.stringify(message));
    else {
      const passphrase = pick(a.passphrase, s.passphrase);
      if (!passphrase) throw new Error('feed passphrase required');
      payload = encodePayload(message, passphrase, { doubleEncode: !a['single-encode'], gzip: a.gzip });
    }
  }
  const ca = pick(a.ca, s.ca_file);
  const client = await mqtt.connectAsync(url, {
    protocolVersion: 4,
    username: pick(a.username, s.broker_username),
    password: pick(a.password, s.broker_password),
    ca: ca ? readFileSync(ca) : undefined,
    reconnectPeriod: 0,
    connectTimeout: 30000,
  });
  await client.publishAsync(topic, payload, { qos: 0, retain: a.retain });
  await client.endAsync();
  process.stdout.write(`${JSON.stringify({ published: true, topic, bytes: payload.length })}\n`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(realpathSync(process.argv[1])).href) {
  main().catch((err) => {
    console.error(`[publish] ${err.message}`);
    process.exit(2);
  });
}
