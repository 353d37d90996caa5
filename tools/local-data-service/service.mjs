#!/usr/bin/env node
// Loopback stand-in for the local data service: HTTPS on 127.0.0.1 (or --host), data on one port
// (/getdbrange, /getmoredata, /getcomments) and the proxy setting on another (/setproxytargetip), answered
// from a history file written by the rig simulator (--history-file). Prints one JSON line on stdout once
// listening:
//   {"ready":true,"host":"127.0.0.1","data_port":N,"proxy_port":M}
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const DEFAULT_HOST = '127.0.0.1';

const USAGE = `usage: service.mjs [options]
  --history-file FILE  records, one JSON object a line (rig simulator --history-file)
  --comments-file FILE comments: a JSON array or one object a line (default: made from the history)
  --cert FILE, --key FILE  server certificate and key (PEM); default: a self-signed pair made with openssl
  --host ADDR          listening address (default 127.0.0.1); tests use 127.0.0.2 to check the client
                       refuses the certificate away from 127.0.0.1
  --port N             data port (default 3006); 0 picks a free one
  --proxy-port N       proxy-setting port (default 3007, or a free one when --port is 0)
  --mongo TEXT         only this connection text is accepted (403 otherwise); default: any
  --fail-status N      answer every data request with this HTTP status (failure tests)
  --fail-first N       answer the first N data requests with status 500, later ones as usual
  --silent-first N     never answer the first N data requests (the connection stays open)
  --drip-ms N          send each data answer in 16 pieces, N milliseconds apart (a slow cloud store)
  --verbose            log each request's path and well id to stderr (never the connection text)`;

// Milliseconds as the stored 24-character ISO text.
const iso = (ms) => new Date(ms).toISOString();

export function loadRecords(file) {
  if (!file) return [];
  const records = [];
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (!line.trim()) continue;
    const r = JSON.parse(line);
    if (typeof r.timestamp === 'string') records.push(r);
  }
  records.sort((a, b) => (a.timestamp < b.timestamp ? -1 : a.timestamp > b.timestamp ? 1 : 0));
  return records;
}

export function loadComments(file) {
  const text = readFileSync(file, 'utf8').trim();
  if (text.startsWith('[')) return JSON.parse(text);
  return text.split('\n').filter((l) => l.trim()).map((l) => JSON.parse(l));
}

// One comment every 600 records of each well, the form the viewer stores.
export function commentsFromHistory(records) {
  const out = [];
  records.forEach((r, i) => {
    if (i % 600 !== 0) return;
    const id = `c${String(out.length + 1).padStart(4, '0')}-${String(r.well_id)}`;
    out.push({
      id,
      _id: id,
      well_id: r.well_id,
      comment: `Stand-in comment ${out.length + 1}`,
      time: r.timestamp,
      comment_depth: r.measured_depth,
      bgcolor: out.length % 2 ? '#FFD700' : '#90EE90',
      textcolor: 'black',
    });
  });
  return out;
}

// First index whose timestamp is >= text.
function lowerBound(records, text) {
  let lo = 0;
  let hi = records.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (records[mid].timestamp < text) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export function createHandlers({
  records,
  comments,
  mongo,
  failStatus,
  failFirst = 0,
  silentFirst = 0,
  dripMs = 0,
  verbose,
}) {
  const sameWell = (r, wellid) => String(r.well_id) === wellid;
  const requests = [];
  let dataRequests = 0;

  function answer(res, status, body) {
    res.writeHead(status, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
    const text = JSON.stringify(body);
    if (!dripMs) return res.end(text);
    const piece = Math.ceil(text.length / 16);
    let at = 0;
    const next = () => {
      if (res.destroyed) return;
      res.write(text.slice(at, at + piece));
      at += piece;
      if (at < text.length) setTimeout(next, dripMs);
      else res.end();
    };
    next();
  }

  function data(req, res) {
    const url = new URL(req.url, `https://${DEFAULT_HOST}`);
    const q = url.searchParams;
    if (url.pathname === '/_requests') return answer(res, 200, requests);
    // Kept for the tests: the path and the query as decoded once, the connection text left out.
    const seen = { path: url.pathname, params: [...q.keys()] };
    for (const k of ['min', 'max', 'fetchcount', 'wellid']) if (q.has(k)) seen[k] = q.get(k);
    if (q.has('mongo')) seen.mongo_quoted = /^".*"$/s.test(q.get('mongo'));
    if (q.has('reqp')) seen.reqp_count = JSON.parse(q.get('reqp')).length;
    requests.push(seen);
    if (verbose) console.error(`[local-data-service] ${url.pathname} wellid=${q.get('wellid')}`);
    dataRequests += 1;
    if (dataRequests <= silentFirst) return;
    if (failStatus || dataRequests <= silentFirst + failFirst) {
      return answer(res, failStatus || 500, { result: false });
    }
    if (mongo != null && q.get('mongo') !== JSON.stringify(mongo)) return answer(res, 403, { result: false });
    const wellid = q.get('wellid') ?? '';
    switch (url.pathname) {
      case '/getdbrange': {
        const mine = records.filter((r) => sameWell(r, wellid));
        if (!mine.length) return answer(res, 200, { result: false, data: {} });
        return answer(res, 200, {
          result: true,
          data: { id: wellid, wellid, first_doc_date: mine[0].timestamp, last_doc_date: mine.at(-1).timestamp },
        });
      }
      case '/getmoredata': {
        const min = Number(q.get('min'));
        const max = Number(q.get('max'));
        if (!Number.isFinite(min) || !Number.isFinite(max)) return answer(res, 400, { result: false });
        let fields = null;
        try {
          fields = q.has('reqp') ? JSON.parse(q.get('reqp')) : null;
        } catch {
          return answer(res, 400, { result: false });
        }
        const out = [];
        const hi = iso(max);
        for (let i = lowerBound(records, iso(min)); i < records.length && records[i].timestamp <= hi; ++i) {
          const r = records[i];
          if (!sameWell(r, wellid)) continue;
          if (!fields) {
            out.push(r);
            continue;
          }
          const picked = {};
          for (const f of fields) if (f in r) picked[f] = r[f];
          out.push(picked);
        }
        return answer(res, 200, { result: out.length > 0, data: out });
      }
      case '/getcomments':
        return answer(res, 200, { result: true, data: comments.filter((c) => sameWell(c, wellid)) });
      default:
        return answer(res, 404, { result: false });
    }
  }

  function proxy(req, res) {
    const url = new URL(req.url, `https://${DEFAULT_HOST}`);
    if (url.pathname !== '/setproxytargetip') return answer(res, 404, { success: false });
    const ip = url.searchParams.get('targetip') ?? '';
    const ok = /^(25[0-5]|2[0-4]\d|1?\d?\d)(\.(25[0-5]|2[0-4]\d|1?\d?\d)){3}$/.test(ip);
    return answer(res, ok ? 200 : 400, ok ? { success: true, targetip: ip } : { success: false });
  }

  return { data, proxy, requests };
}

function selfSigned() {
  const dir = mkdtempSync(join(tmpdir(), 'farnook-lds-'));
  const key = join(dir, 'key.pem');
  const cert = join(dir, 'cert.pem');
  const r = spawnSync('openssl', [
    'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-sha256', '-days', '30', '-keyout', key, '-out', cert,
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
  ]);
  if (r.status !== 0) throw new Error(`openssl failed: ${r.stderr}`);
  const pair = { key: readFileSync(key), cert: readFileSync(cert) };
  rmSync(dir, { recursive: true, force: true });
  return pair;
}

function toPort(text, fallback) {
  if (text == null) return fallback;
  const n = Number(text);
  if (!Number.isInteger(n) || n < 0 || n > 65535) throw new Error(`not a port: ${text}`);
  return n;
}

function listen(server, port, host) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server.address().port));
  });
}

async function main() {
  const { values: o } = parseArgs({
    options: {
      'history-file': { type: 'string' },
      'comments-file': { type: 'string' },
      cert: { type: 'string' },
      key: { type: 'string' },
      host: { type: 'string', default: DEFAULT_HOST },
      port: { type: 'string' },
      'proxy-port': { type: 'string' },
      mongo: { type: 'string' },
      'fail-status': { type: 'string' },
      'fail-first': { type: 'string' },
      'silent-first': { type: 'string' },
      'drip-ms': { type: 'string' },
      verbose: { type: 'boolean', default: false },
      help: { type: 'boolean', default: false },
    },
  });
  if (o.help) {
    console.log(USAGE);
    return;
  }
  if (!!o.cert !== !!o.key) throw new Error('--cert and --key go together');
  const tls = o.cert ? { cert: readFileSync(o.cert), key: readFileSync(o.key) } : selfSigned();
  const records = loadRecords(o['history-file']);
  const comments = o['comments-file'] ? loadComments(o['comments-file']) : commentsFromHistory(records);
  const failStatus = o['fail-status'] ? toPort(o['fail-status'], 0) : 0;
  const count = (name) => (o[name] ? toPort(o[name], 0) : 0);
  const handlers = createHandlers({
    records,
    comments,
    mongo: o.mongo,
    failStatus,
    failFirst: count('fail-first'),
    silentFirst: count('silent-first'),
    dripMs: count('drip-ms'),
    verbose: o.verbose,
  });
  const port = toPort(o.port, 3006);
  const proxyPort = toPort(o['proxy-port'], port === 0 ? 0 : 3007);
  const dataServer = createServer(tls, handlers.data);
  const proxyServer = createServer(tls, handlers.proxy);
  const ports = [await listen(dataServer, port, o.host), await listen(proxyServer, proxyPort, o.host)];
  console.log(JSON.stringify({ ready: true, host: o.host, data_port: ports[0], proxy_port: ports[1], records: records.length }));
  const stop = () => {
    dataServer.close();
    proxyServer.close();
    dataServer.closeAllConnections();
    proxyServer.closeAllConnections();
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  main().catch((e) => {
    console.error(`[local-data-service] ${e.message}\n${USAGE}`);
    process.exit(1);
  });
}
