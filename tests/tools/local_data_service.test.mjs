// The local data service stand-in over real HTTPS: the four requests, answered from a simulator history file.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:https';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { makeCerts, runTool, tempDir, toolsDir } from './fixtures.mjs';

const WELL = '65f0c0ffee00000000001234';
const MONGO = 'mongodb://rig:s3cret@127.0.0.1:27017/w?a=1&b=2';
let dir;
let certs;
let records;

before(async () => {
  dir = tempDir(null, 'farnook-lds-test-');
  certs = makeCerts(join(dir, 'certs'));
  const history = join(dir, 'history.jsonl');
  const r = await runTool('rig-simulator/simulator.mjs', [
    '--offline', '--quiet', '--count', '1300', '--well-id', WELL, '--history-file', history,
  ]);
  assert.equal(r.code, 0, r.stderr);
  records = readFileSync(history, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
});
after(() => rmSync(dir, { recursive: true, force: true }));

async function startService(t, extra = []) {
  const child = spawn(
    process.execPath,
    [join(toolsDir, 'local-data-service/service.mjs'), '--port', '0', '--history-file', join(dir, 'history.jsonl'),
      '--cert', certs.cert, '--key', certs.key, ...extra],
    { cwd: toolsDir, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  t.after(() => child.exitCode === null && child.kill('SIGTERM'));
  const line = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', (code) => reject(new Error(`service exited ${code}: ${stderr}`)));
  });
  return JSON.parse(line);
}

// GET with the test CA trusted: the stand-in's certificate must verify for 127.0.0.1.
function get(port, path) {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path, ca: readFileSync(certs.ca) }, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => resolve({ status: res.statusCode, body: JSON.parse(body) }));
    });
    req.on('error', reject);
    req.end();
  });
}

// The connection value as the viewer writes it: the encoded text as a JSON string, quotes as %22.
const mongoParam = (text) => `%22${encodeURIComponent(text)}%22`;

test('getmoredata answers the well records of the window, with the requested fields only', async (t) => {
  const s = await startService(t, ['--mongo', MONGO]);
  assert.equal(s.records, 1300);
  const min = Date.parse(records[100].timestamp);
  const max = Date.parse(records[699].timestamp);
  const reqp = encodeURI(JSON.stringify(['well_id', 'timestamp', 'expiresAt', 'hook_load']));
  const cases = [
    { wellid: WELL, min, max, count: 600 },
    { wellid: WELL, min: max, max, count: 1 },  // equal bounds: that instant only
    { wellid: 'other', min, max, count: 0 },
    { wellid: WELL, min: min - 86400000, max: min - 3600000, count: 0 },
  ];
  for (const c of cases) {
    const path = `/getmoredata?min=${c.min}&max=${c.max}&mongo=${mongoParam(MONGO)}&fetchcount=3&wellid=${c.wellid}&reqp=${reqp}`;
    const { status, body } = await get(s.data_port, path);
    assert.equal(status, 200);
    assert.equal(body.result, c.count > 0);
    assert.equal(body.data.length, c.count, JSON.stringify(c));
    for (const r of body.data) assert.deepEqual(Object.keys(r), ['well_id', 'timestamp', 'hook_load']);
  }
  const { status } = await get(s.data_port, `/getmoredata?min=${min}&max=${max}&mongo=${mongoParam('mongodb://x')}&wellid=${WELL}`);
  assert.equal(status, 403);
});

test('getdbrange and getcomments answer for the well', async (t) => {
  const s = await startService(t);
  const range = await get(s.data_port, `/getdbrange?mongo=${mongoParam(MONGO)}&wellid=${WELL}`);
  assert.deepEqual(range.body, {
    result: true,
    data: { id: WELL, wellid: WELL, first_doc_date: records[0].timestamp, last_doc_date: records.at(-1).timestamp },
  });
  assert.equal((await get(s.data_port, `/getdbrange?mongo=%22%22&wellid=other`)).body.result, false);
  const comments = await get(s.data_port, `/getcomments?mongo=${mongoParam(MONGO)}&wellid=${WELL}`);
  assert.equal(comments.body.result, true);
  assert.equal(comments.body.data.length, 3);  // one per 600 records
  for (const c of comments.body.data) {
    for (const k of ['id', 'well_id', 'comment', 'time', 'bgcolor']) assert.ok(c[k] != null, k);
    assert.equal(c.id, c._id);
  }
  assert.deepEqual((await get(s.data_port, `/getcomments?mongo=%22%22&wellid=other`)).body, { result: true, data: [] });
});

test('a comments file replaces the made-up comments', async (t) => {
  const file = join(dir, 'comments.json');
  writeFileSync(file, JSON.stringify([{ id: 'a1', well_id: WELL, comment: 'Kick drill', time: 1, bgcolor: 'red' },
    { id: 'b1', well_id: 'other', comment: 'x', time: 2, bgcolor: 'red' }]));
  const s = await startService(t, ['--comments-file', file]);
  const { body } = await get(s.data_port, `/getcomments?mongo=%22%22&wellid=${WELL}`);
  assert.deepEqual(body.data.map((c) => c.id), ['a1']);
});

test('setproxytargetip takes an IPv4 address on the proxy port only', async (t) => {
  const s = await startService(t);
  for (const [ip, status, success] of [['192.168.1.20', 200, true], ['192.168.1', 400, false], ['300.1.1.1', 400, false], ['', 400, false]]) {
    const r = await get(s.proxy_port, `/setproxytargetip?targetip=${ip}`);
    assert.equal(r.status, status, ip);
    assert.equal(r.body.success, success, ip);
  }
  assert.equal((await get(s.data_port, '/setproxytargetip?targetip=1.2.3.4')).status, 404);
});

test('--fail-status answers every data request with that status', async (t) => {
  const s = await startService(t, ['--fail-status', '503']);
  for (const path of ['/getdbrange?wellid=x', '/getmoredata?min=0&max=1', '/getcomments?wellid=x'])
    assert.equal((await get(s.data_port, path)).status, 503, path);
});

test('without --cert the service makes its own certificate for 127.0.0.1', async (t) => {
  const child = spawn(process.execPath, [join(toolsDir, 'local-data-service/service.mjs'), '--port', '0'], {
    cwd: toolsDir, stdio: ['ignore', 'pipe', 'inherit'],
  });
  t.after(() => child.exitCode === null && child.kill('SIGTERM'));
  const s = JSON.parse(await new Promise((resolve) => createInterface({ input: child.stdout }).once('line', resolve)));
  // The client that the viewer is accepts any certificate at 127.0.0.1; a verifying client refuses this one.
  await assert.rejects(get(s.data_port, '/getcomments?wellid=x'));
  const cert = await new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port: s.data_port, path: '/getcomments?wellid=x', rejectUnauthorized: false }, (res) => {
      resolve(res.socket.getPeerCertificate());
      res.resume();
    });
    req.on('error', reject);
    req.end();
  });
  assert.match(cert.subjectaltname, /IP Address:127\.0\.0\.1/);
});
