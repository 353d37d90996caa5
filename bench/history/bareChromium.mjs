// Headless Chromium driven through the DevTools protocol with the Page and Runtime domains only. A driver
// with network events on (Playwright) has the browser copy every WebSocket frame to it, which for a 37 MB
// binary frame costs seconds and would be counted against the page.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export async function launchBareChromium() {
  const profile = mkdtempSync(join(tmpdir(), "farnook-bench-chromium-"));
  // The protocol over a pipe (fds 3 and 4, messages ended by NUL): large messages (the records filling the
  // baseline's database) go through far faster than over the browser's debugging WebSocket.
  const child = spawn(
    "/usr/bin/chromium",
    [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--remote-debugging-pipe",
      `--user-data-dir=${profile}`,
      "about:blank",
    ],
    // A process group of its own, so that closing ends its helper processes too.
    { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"], detached: true },
  );
  const [toBrowser, fromBrowser] = [child.stdio[3], child.stdio[4]];

  let nextId = 1;
  const pending = new Map();
  const waiters = [];
  let buffered = "";
  fromBrowser.setEncoding("utf8").on("data", (chunk) => {
    buffered += chunk;
    let end;
    while ((end = buffered.indexOf("\0")) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { ok, fail } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) fail(new Error(message.error.message));
        else ok(message.result);
      } else if (message.method) {
        const waiting = waiters.filter((w) => w.method === message.method);
        waiters.splice(0, waiters.length, ...waiters.filter((w) => w.method !== message.method));
        for (const w of waiting) w.ok(message.params);
      }
    }
  });
  let sessionId;
  const send = (method, params = {}) =>
    new Promise((ok, fail) => {
      const id = nextId++;
      pending.set(id, { ok, fail });
      toBrowser.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + "\0");
    });
  const next = (method) => new Promise((ok) => waiters.push({ method, ok }));

  const { targetInfos } = await send("Target.getTargets");
  const page = targetInfos.find((t) => t.type === "page");
  ({ sessionId } = await send("Target.attachToTarget", { targetId: page.targetId, flatten: true }));
  await send("Page.enable");
  return {
    async goto(url) {
      const loaded = next("Page.loadEventFired");
      await send("Page.navigate", { url });
      await loaded;
    },
    // Runs `expression` in the page; awaits a promise it gives and returns the value (JSON-able).
    async evaluate(expression) {
      const { result, exceptionDetails } = await send("Runtime.evaluate", {
        expression,
        awaitPromise: true,
        returnByValue: true,
      });
      if (exceptionDetails)
        throw new Error(
          exceptionDetails.exception?.description ?? exceptionDetails.text ?? "evaluation failed",
        );
      return result.value;
    },
    async close() {
      const exited = new Promise((ok) => (child.exitCode !== null ? ok() : child.once("exit", ok)));
      process.kill(-child.pid, "SIGTERM");
      await exited;
      await new Promise((ok) => setTimeout(ok, 500)); // the helpers' last writes
      rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}
