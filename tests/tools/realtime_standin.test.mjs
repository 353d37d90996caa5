// The realtime stand-in checked with the service's official JavaScript client (npm `ably`, JSON protocol),
// so the stand-in cannot drift into a protocol of its own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import { Ably, makeCerts, tempDir, withClient } from "./fixtures.mjs";
import { startStandin } from "../../tools/realtime-standin/standin.mjs";
import { clientOptions } from "../../tools/realtime-standin/publish.mjs";

const KEY = "demoapp.keyid:demo-secret-not-real-0123456789abcdefghijk";

test("the official client connects over TLS, attaches, publishes and receives binary and text data", async (t) => {
  const certs = makeCerts(join(tempDir(t), "certs"));
  const standin = await startStandin({ apiKey: KEY, cert: certs.cert, key: certs.key, port: 0 });
  t.after(() => standin.close());
  const lines = await withClient(
    certs.ca,
    standin.url,
    KEY,
    `
const sub = new Ably.Realtime(clientOptions(url, key));
const pub = new Ably.Realtime(clientOptions(url, key));
const channel = sub.channels.get('quenbrask/TX9');
const got = [];
const done = new Promise((resolve) => channel.subscribe('korvane/TX9/welldata', (m) => {
  got.push({ name: m.name, binary: Buffer.isBuffer(m.data), data: Buffer.from(m.data).toString('base64') });
  if (got.length === 2) resolve();
}));
await channel.attach();
out({ state: channel.state });
const p = pub.channels.get('quenbrask/TX9');
await p.publish('korvane/TX9/config', 'not subscribed by name');
await p.publish('korvane/TX9/welldata', Buffer.from([0x78, 0x9c, 0x00, 0xff]));
await p.publish('korvane/TX9/welldata', '{"action":"wits_connected"}');
await done;
got.forEach(out);
out({ ping: typeof (await sub.connection.ping()) });
sub.close(); pub.close();`,
  );
  assert.deepEqual(lines[0], { state: "attached" });
  assert.deepEqual(lines[1], {
    name: "korvane/TX9/welldata",
    binary: true,
    data: Buffer.from([0x78, 0x9c, 0x00, 0xff]).toString("base64"),
  });
  assert.deepEqual(lines[2], {
    name: "korvane/TX9/welldata",
    binary: false,
    data: Buffer.from('{"action":"wits_connected"}').toString("base64"),
  });
  assert.deepEqual(lines[3], { ping: "number" });
});

test("a wrong key fails the connection with the invalid-credentials error", async (t) => {
  const certs = makeCerts(join(tempDir(t), "certs"));
  const standin = await startStandin({ apiKey: KEY, cert: certs.cert, key: certs.key, port: 0 });
  t.after(() => standin.close());
  const [line] = await withClient(
    certs.ca,
    standin.url,
    KEY.replace("demo-secret", "demo-wrongs"),
    `
const c = new Ably.Realtime(clientOptions(url, key));
const change = await c.connection.once('failed');
out({ state: c.connection.state, code: change.reason.code, statusCode: change.reason.statusCode });
c.close();`,
  );
  assert.deepEqual(line, { state: "failed", code: 40101, statusCode: 401 });
});

test("publish.mjs sends the data topic as the zlib-compressed envelope", async (t) => {
  const certs = makeCerts(join(tempDir(t), "certs"));
  const standin = await startStandin({ apiKey: KEY, cert: certs.cert, key: certs.key, port: 0 });
  t.after(() => standin.close());
  const envelope = '{"action":"well_data","data":{"well_id":"W1"}}';
  const lines = await withClient(
    certs.ca,
    standin.url,
    KEY,
    `
import { spawnSync } from 'node:child_process';
const sub = new Ably.Realtime(clientOptions(url, key));
const channel = sub.channels.get('quenbrask/TX9');
const got = new Promise((resolve) => channel.subscribe((m) => resolve(m)));
await channel.attach();
const r = spawnSync(process.execPath, ['realtime-standin/publish.mjs', '--url', url, '--api-key', key, '--tx', 'TX9',
  '--name-suffix', 'welldata', '--json', ${JSON.stringify(envelope)}], { encoding: 'utf8' });
out({ status: r.status });
const m = await got;
out({ name: m.name, data: Buffer.from(m.data).toString('base64') });
sub.close();`,
  );
  assert.deepEqual(lines[0], { status: 0 });
  assert.equal(lines[1].name, "korvane/TX9/welldata");
  assert.equal(inflateSync(Buffer.from(lines[1].data, "base64")).toString("utf8"), envelope);
});

test("controls: a refused publication fails at the official client, a detached channel attaches again, a cut connection comes back", async (t) => {
  const standin = await startStandin({ apiKey: KEY, port: 0 }); // plain ws: this process trusts no test CA
  t.after(() => standin.close());
  const client = new Ably.Realtime(clientOptions(standin.url, KEY));
  t.after(() => client.close());
  const channel = client.channels.get("quenbrask/TX9");
  await channel.attach();
  assert.deepEqual(standin.control("status"), {
    control: "status",
    connections: 1,
    silent: 0,
    attached: { "quenbrask/TX9": 1 },
  });

  assert.deepEqual(standin.control("nack 1 refused by the test"), { control: "nack", count: 1 });
  await assert.rejects(
    channel.publish("n", "first"),
    (e) => e.code === 40160 && /refused by the test/.test(e.message),
  );
  await channel.publish("n", "second"); // only the one was refused

  const again = channel.once("attached");
  assert.deepEqual(standin.control("detach quenbrask/TX9"), {
    control: "detach",
    channel: "quenbrask/TX9",
    connections: 1,
  });
  await again;
  assert.deepEqual(standin.control("status").attached, { "quenbrask/TX9": 1 });

  const back = client.connection.once("connected");
  assert.deepEqual(standin.control("drop"), { control: "drop", connections: 1 });
  await back;
  assert.equal(standin.control("silence").connections, 1);
  assert.equal(standin.control("status").silent, 1);
  assert.deepEqual(standin.control("jump"), { control: "jump", error: "unknown command" });
});
