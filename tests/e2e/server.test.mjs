// The loopback server: what it serves, whom it refuses, and that bad input only drops one connection.
import assert from "node:assert/strict";
import { request } from "node:http";
import { connect } from "node:net";
import { after, before, test } from "node:test";
import { connectBridge, handshake, startFarnook } from "./farnook.mjs";

let run;
before(async () => {
  run = await startFarnook();
});
after(() => run?.stop());

function get(path, { method = "GET", host } = {}) {
  return new Promise((ok, fail) => {
    const req = request(
      {
        host: "127.0.0.1",
        port: run.port,
        path,
        method,
        headers: host ? { Host: host } : {},
      },
      (res) => {
        let body = "";
        res.setEncoding("utf8").on("data", (d) => (body += d));
        res.on("end", () => ok({ status: res.statusCode, headers: res.headers, body }));
      },
    );
    req.on("error", fail);
    req.end();
  });
}

function raw(bytes) {
  return new Promise((ok) => {
    const socket = connect(run.port, "127.0.0.1", () => socket.end(bytes));
    let answer = "";
    socket.setEncoding("utf8").on("data", (d) => (answer += d));
    socket.on("close", () => ok(answer));
    socket.on("error", () => ok(answer));
  });
}

test("serves the pages and refuses unknown paths and other methods", async () => {
  const cases = [
    {
      path: "/index.html",
      status: 200,
      type: /^text\/html/,
      cache: "no-cache",
    },
    {
      path: "/desktop.html?token=x",
      status: 200,
      type: /^text\/html/,
      cache: "no-cache",
    },
    { path: "/", status: 200, type: /^text\/html/ },
    { path: "/no/such/file.js", status: 404, type: /^text\/plain/ },
    { path: "/../../etc/passwd", status: 404 },
    { path: "/%2e%2e/%2e%2e/etc/passwd", status: 404 },
    { path: "/bridge", status: 400 },
    { path: "/index.html", method: "POST", status: 405 },
    { path: "/index.html", method: "DELETE", status: 405 },
  ];
  for (const c of cases) {
    const res = await get(c.path, { method: c.method });
    assert.equal(res.status, c.status, `${c.method ?? "GET"} ${c.path}`);
    if (c.type) assert.match(res.headers["content-type"], c.type, c.path);
    if (c.cache) assert.equal(res.headers["cache-control"], c.cache, c.path);
  }
  const page = await get("/index.html");
  assert.match(page.body, /<div id="root">/);
  // A script the page loads is served with a script type.
  const script = /src="(\/assets\/[^"]+\.js)"/.exec(page.body);
  assert.ok(script, "index.html names its script");
  const js = await get(script[1]);
  assert.equal(js.status, 200);
  assert.match(js.headers["content-type"], /javascript/);
  const head = await get("/index.html", { method: "HEAD" });
  assert.equal(head.status, 200);
  assert.equal(head.body, "");
  assert.equal(Number(head.headers["content-length"]), Buffer.byteLength(page.body));
});

test("answers only requests addressed to itself (DNS rebinding)", async () => {
  const cases = [
    { host: `127.0.0.1:${run.port}`, status: 200 },
    { host: `localhost:${run.port}`, status: 200 },
    { host: `evil.example:${run.port}`, status: 403 },
    { host: "evil.example", status: 403 },
    { host: `127.0.0.1:${run.port + 1}`, status: 403 },
    { host: `localhost.evil.example:${run.port}`, status: 403 },
  ];
  for (const c of cases) assert.equal((await get("/index.html", { host: c.host })).status, c.status, c.host);
});

test("the bridge accepts only this run's token", async () => {
  const url = (query) => `ws://127.0.0.1:${run.port}/bridge?${query}`;
  const wrong = run.token.replace(/^./, (c) => (c === "0" ? "1" : "0"));
  const cases = [
    { query: `label=splashscreen&token=${run.token}`, expect: "open" },
    { query: `label=&role=desktop&token=${run.token}`, expect: "open" },
    { query: `label=splashscreen&token=${wrong}`, expect: 403 },
    {
      query: `label=splashscreen&token=${run.token.slice(0, 31)}`,
      expect: 403,
    },
    { query: "label=splashscreen", expect: 403 },
    { query: `label=&role=desktop&token=`, expect: 403 },
    // A page of another site that learnt the token still cannot connect.
    {
      query: `label=splashscreen&token=${run.token}`,
      origin: "http://evil.example",
      expect: 403,
    },
    {
      query: `label=splashscreen&token=${run.token}`,
      origin: `http://localhost:${run.port}`,
      expect: "open",
    },
  ];
  for (const c of cases) {
    const options = c.origin ? { origin: c.origin } : {};
    assert.equal(await handshake(url(c.query), options), c.expect, `${c.query} ${c.origin ?? ""}`);
  }
  assert.equal(
    await handshake(`ws://127.0.0.1:${run.port}/bridge?label=x&token=${run.token}`, {
      headers: { Host: `evil.example:${run.port}` },
    }),
    403,
  );
});

test("malformed input drops only its own connection", async () => {
  const answers = [
    await raw("GARBAGE\r\n\r\n"),
    await raw("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: zz\r\n\r\n"),
    await raw(`GET /${"a".repeat(100000)} HTTP/1.1\r\n\r\n`),
    await raw("\x00\x01\x02\xff"),
  ];
  for (const a of answers) assert.doesNotMatch(a, /^HTTP\/1\.1 200/);

  const page = await connectBridge(run, { label: "splashscreen" });
  page.socket.send("not json at all");
  page.socket.send(Buffer.from([0, 1, 2, 3]));
  page.send({ v: 2, id: 7, op: "window.exists", label: "splashscreen" });
  const reply = await page.next((f) => f.id === 7, "the reply to window.exists");
  assert.deepEqual(reply, { v: 2, id: 7, ok: true });
  page.close();
  assert.equal((await get("/index.html")).status, 200);
  assert.equal(run.child.exitCode, null, "still running");
});
