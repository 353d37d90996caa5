import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { connect, makeCerts, runTool, startBroker, tempDir } from './fixtures.mjs';

const USER = 'test-user1';
const PASSWORD = 'pw-for-this-test-only-123';
let certs;
let ca;

let certDir;
before(() => {
  certDir = tempDir(null, 'farnook-broker-certs-');
  certs = makeCerts(certDir);
  ca = readFileSync(certs.ca);
});
after(() => rmSync(certDir, { recursive: true, force: true }));

const creds = ['--username', USER, '--password', PASSWORD];

function nextMessage(client, topic) {
  return new Promise((resolve) => {
    const onMessage = (t, payload, packet) => {
      if (t !== topic) return;
      client.off('message', onMessage);
      resolve({ payload, packet });
    };
    client.on('message', onMessage);
  });
}

test('an authenticated wss client with the CA connects and messages flow', async (t) => {
  const b = await startBroker(t, certs, creds);
  assert.match(b.url, /^wss:\/\/127\.0\.0\.1:\d+\/mqtt$/);
  const sub = await connect(b.url, { username: USER, password: PASSWORD, ca });
  const pub = await connect(b.url, { username: USER, password: PASSWORD, ca });
  t.after(() => Promise.all([sub.endAsync(), pub.endAsync()]));
  await sub.subscribeAsync('korvane/T1/#');
  const got = nextMessage(sub, 'korvane/T1/welldata');
  await pub.publishAsync('korvane/T1/welldata', Buffer.from([1, 2, 3]));
  assert.deepEqual([...(await got).payload], [1, 2, 3]);
});

test('a wrong password or no credentials is refused', async (t) => {
  const b = await startBroker(t, certs, creds);
  await assert.rejects(connect(b.url, { username: USER, password: 'wrong', ca }), (e) => {
    assert.match(String(e.message), /not authorized|bad user ?name or password/i);
    return true;
  });
  await assert.rejects(connect(b.url, { ca }), /not authorized|bad user ?name or password/i);
  assert.match(b.stderr(), /refused client/);
  assert.doesNotMatch(b.stderr(), /wrong/); // the offered password is never logged
});

test('the certificate is real: a client without the CA is refused, one with it verifies localhost too', async (t) => {
  const b = await startBroker(t, certs, creds);
  await assert.rejects(connect(b.url, { username: USER, password: PASSWORD }), /self[- ]signed|unable to (get|verify)/i);
  const c = await connect(`wss://localhost:${b.wss_port}/mqtt`, { username: USER, password: PASSWORD, ca });
  await c.endAsync();
});

test('retained message is kept for later subscribers and cleared by an empty retained publish', async (t) => {
  const b = await startBroker(t, certs, creds);
  const opts = { username: USER, password: PASSWORD, ca };
  const pub = await connect(b.url, opts);
  t.after(() => pub.endAsync());
  await pub.publishAsync('korvane/T1/welldata', 'kept', { retain: true });
  await pub.publishAsync('korvane/T1/marker', 'marker', { retain: true });

  const late = await connect(b.url, opts);
  const got = nextMessage(late, 'korvane/T1/welldata');
  await late.subscribeAsync('korvane/T1/welldata');
  const { payload, packet } = await got;
  assert.equal(payload.toString(), 'kept');
  assert.equal(packet.retain, true);
  await late.endAsync();

  await pub.publishAsync('korvane/T1/welldata', '', { retain: true });
  const after = await connect(b.url, opts);
  t.after(() => after.endAsync());
  const seen = [];
  after.on('message', (topic) => seen.push(topic));
  // Subscriptions are handled in order on one connection: a retained data message would arrive before the marker.
  await after.subscribeAsync('korvane/T1/welldata');
  const marker = nextMessage(after, 'korvane/T1/marker');
  await after.subscribeAsync('korvane/T1/marker');
  await marker;
  assert.deepEqual(seen, ['korvane/T1/marker']);
});

test('plain MQTT over TCP works when asked for', async (t) => {
  const b = await startBroker(t, certs, [...creds, '--mqtt-port', '0']);
  assert.ok(b.mqtt_port > 0);
  const c = await connect(`mqtt://127.0.0.1:${b.mqtt_port}`, { username: USER, password: PASSWORD });
  await c.endAsync();
  await assert.rejects(connect(`mqtt://127.0.0.1:${b.mqtt_port}`, { username: USER, password: 'nope' }));
});

test('refuses to listen beyond loopback or without credentials', async () => {
  const wide = await runTool('test-broker/broker.mjs', ['--cert', certs.cert, '--key', certs.key, '--port', '0', '--host', '0.0.0.0', ...creds]);
  assert.equal(wide.code, 2);
  assert.match(wide.stderr, /loopback only/);
  const open = await runTool('test-broker/broker.mjs', ['--cert', certs.cert, '--key', certs.key, '--port', '0']);
  assert.equal(open.code, 2);
  assert.match(open.stderr, /user name and password required/);
});
