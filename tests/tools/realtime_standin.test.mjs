// The realtime stand-in checked with the service's official JavaScript client (npm `ably`, JSON protocol),
// so the stand-in cannot drift into a protocol of its own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import { makeCerts, tempDir, toolsDir } from "./fixtures.mjs";
import { startStandin } from "../../tools/realtime-standin/standin.mjs";

const KEY = "demoapp.keyid:demo-secret-not-real-0123456789abcdefghijk";

// Runs `body` (module code with `Ably`, `clientOptions`, `url`, `key` in scope) in a child node that trusts
// `ca`; resolves with its stdout lines parsed as JSON.
function withClient(ca, url, key, body) {
  const script = `import * as Ably from 'ably';
import { clientOptions } from './realtime-standin/publish.mjs';
const url = ${JSON.stringify(url)}, key = ${JSON.stringify(key)};
const out = (o) => console.log(JSON.stringify(o));
${body}`;
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, ["--input-type=module", "-e", script], {
      cwd: toolsDir,
      env: { ...process.env, NODE_EXTRA_CA_CERTS: ca },
    });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    child.on("error", reject);
    child.on("close", (code) => {
      if (code !== 0) return reject(new Error(`client exited ${code}: ${stderr}`));
      resolve(
        stdout
          .trim()
          .split("\n")
          .filter(Boolean)
          .map((l) => JSON.parse(l)),
      );
    });
  });
}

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
