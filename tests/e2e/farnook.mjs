// Shared by the end-to-end tests: starts the real program with the browser backend and opens its
// desktop page in Debian's Chromium through playwright-core (both resolved from ui/).
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const uiDir = fileURLToPath(new URL("../../ui/", import.meta.url));
const require = createRequire(join(uiDir, "package.json"));
const { chromium } = require("playwright-core");
export const WebSocket = require("ws");

export const binary = resolve(uiDir, process.env.FARNOOK_BINARY ?? "../build/farnook");
const ADDRESS =
  /^farnook: open (http:\/\/127\.0\.0\.1:(\d+))\/desktop\.html\?token=([0-9a-f]{32}) in a web browser$/m;

// A loopback port that is free now.
export function freePort() {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}

export function freshProfile() {
  return mkdtempSync(join(tmpdir(), "farnook-e2e-"));
}

// Waits for `check` to return something truthy, polling; fails with `what` after `timeoutMs`.
export async function waitFor(check, what, timeoutMs = 15000, everyMs = 100) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

// Starts the program; resolves once it printed its address. `stop()` ends it (SIGTERM, then SIGKILL).
// A restart that must find the pages' local storage again uses the same `port` (the storage belongs to the
// page's origin) and `keepProfile`.
export async function startFarnook({
  profile = freshProfile(),
  args = [],
  cwd = tmpdir(),
  port = 0,
  keepProfile = false,
} = {}) {
  const argv = ["--backend", "browser", "--port", String(port), "--profile", profile, ...args];
  const child = spawn(binary, argv, { cwd, stdio: ["ignore", "pipe", "pipe"] });
  const run = {
    child,
    profile,
    argv,
    stdout: "",
    stderr: "",
    output: () => run.stdout + run.stderr,
    exit: new Promise((resolveExit) => child.on("exit", (code, signal) => resolveExit({ code, signal }))),
  };
  child.stdout.setEncoding("utf8").on("data", (d) => (run.stdout += d));
  child.stderr.setEncoding("utf8").on("data", (d) => (run.stderr += d));
  let exited = false;
  run.exit.then(() => (exited = true));

  run.stop = async () => {
    if (!exited) {
      child.kill("SIGTERM");
      const timer = setTimeout(() => exited || child.kill("SIGKILL"), 3000);
      await run.exit;
      clearTimeout(timer);
    }
    if (!keepProfile) rmSync(profile, { recursive: true, force: true });
  };

  const match = await Promise.race([
    waitFor(() => ADDRESS.exec(run.stdout), "the address line", 20000, 50),
    run.exit.then(({ code, signal }) => {
      throw new Error(`farnook ended (${code ?? signal}) before printing its address:\n${run.output()}`);
    }),
  ]).catch(async (e) => {
    await run.stop();
    throw e;
  });
  run.base = match[1];
  run.port = Number(match[2]);
  run.token = match[3];
  run.desktopUrl = `${run.base}/desktop.html?token=${run.token}`;
  run.address = run.desktopUrl;
  return run;
}

export async function launchChromium() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// Opens the desktop page of a running program in a fresh Chromium; close the returned browser when done.
// `initScript` runs in every page of it (every window's frame too) before the page's own scripts; `screen` is
// what the pages read as the screen's size (the dashboard takes it), the viewport by default.
export async function openDesktop(run, { viewport = { width: 1400, height: 900 }, initScript, screen } = {}) {
  const browser = await launchChromium();
  const page = await browser.newPage(screen ? { viewport, screen } : { viewport });
  if (initScript) await page.addInitScript(initScript);
  await page.goto(run.desktopUrl);
  return { browser, page };
}

// A bridge connection as the page of `label` would open it. Collects the frames it receives. `call(frame)`
// sends a request with the next id of this connection (or the frame's own `id`) and resolves with its reply.
export async function connectBridge(run, { label, token = run.token, role } = {}) {
  const query = new URLSearchParams({ label: label ?? "", token });
  if (role) query.set("role", role);
  const socket = new WebSocket(`ws://127.0.0.1:${run.port}/bridge?${query}`);
  const frames = [];
  socket.on("message", (data) => frames.push(JSON.parse(String(data))));
  await new Promise((ok, fail) => {
    socket.once("open", ok);
    socket.once("error", fail);
  });
  let nextId = 100;
  const bridge = {
    socket,
    frames,
    send: (frame) => socket.send(JSON.stringify(frame)),
    next: (predicate, what, timeoutMs) => waitFor(() => frames.find(predicate), what, timeoutMs),
    call: (frame) => {
      const request = { v: 2, id: nextId++, ...frame };
      bridge.send(request);
      return bridge.next((f) => f.id === request.id, `the reply to ${JSON.stringify(frame)}`);
    },
    close: () => socket.close(),
  };
  return bridge;
}

// The program with its desktop page in Chromium and a bridge connection as the splash screen's page, from
// which the tests ask for windows. `close()` ends all of it, also after a start that failed half way.
export async function startDesktop() {
  const desktop = {
    close: async () => {
      desktop.bridge?.close();
      await desktop.browser?.close();
      await desktop.run?.stop();
    },
  };
  try {
    desktop.run = await startFarnook();
    Object.assign(desktop, await openDesktop(desktop.run));
    desktop.bridge = await connectBridge(desktop.run, { label: "splashscreen" });
    return desktop;
  } catch (error) {
    await desktop.close();
    throw error;
  }
}

// The HTTP status of a WebSocket handshake that the server refuses, or "open" when it accepts.
export function handshake(url, options = {}) {
  return new Promise((ok) => {
    const socket = new WebSocket(url, options);
    socket.once("unexpected-response", (_req, res) => {
      ok(res.statusCode);
      socket.terminate();
    });
    socket.once("open", () => {
      ok("open");
      socket.close();
    });
    socket.once("error", () => ok("error"));
  });
}

// `promise`, or a failure naming `what` once `timeoutMs` have passed.
export async function within(promise, timeoutMs, what) {
  let timer;
  const expired = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`timed out waiting for ${what}`)), timeoutMs);
  });
  try {
    return await Promise.race([promise, expired]);
  } finally {
    clearTimeout(timer);
  }
}
