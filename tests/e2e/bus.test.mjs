// The bus and native workers through the real process: pages of two windows and a worker.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { connectBridge, launchChromium, startFarnook, waitFor } from "./farnook.mjs";
import { openHostPage } from "./hostPage.mjs";

let run;
before(async () => {
  // The kick monitor writes its verdict per record only at debug level; the worker test reads it there.
  process.env.FARNOOK_LOG_DEBUG = "1";
  run = await startFarnook();
});
after(() => run?.stop());

let nextId = 1000;
async function ask(page, op, members = {}) {
  const id = nextId++;
  page.send({ v: 2, id, op, ...members });
  const answer = await page.next((f) => f.id === id, `the reply to ${op}`);
  if ("error" in answer) throw new Error(answer.error);
  return answer.ok;
}

const busFrames = (page, channel) =>
  page.frames.filter((f) => f.event === "bus" && f.payload.channel === channel);

test("a post reaches other windows in order, never its own window, and only while they listen", async () => {
  const dashboard = await connectBridge(run, { label: "dashboard" });
  const gotoWindow = await connectBridge(run, { label: "goto" });
  await ask(dashboard, "bus.listen", { channel: "goto_channel" });
  await ask(gotoWindow, "bus.listen", { channel: "goto_channel" });

  // Nobody listens on params_channel: the post is answered and goes nowhere.
  assert.equal(
    await ask(gotoWindow, "bus.post", {
      channel: "params_channel",
      data: { action: "x" },
    }),
    null,
  );

  for (let i = 0; i < 1000; i++) {
    gotoWindow.send({
      v: 2,
      op: "bus.post",
      channel: "goto_channel",
      data: { action: "go_to_date_time", data: i },
    });
  }
  await waitFor(
    () => busFrames(dashboard, "goto_channel").length === 1000,
    "1000 deliveries to the dashboard",
  );
  assert.deepEqual(
    busFrames(dashboard, "goto_channel").map((f) => f.payload.data.data),
    [...Array(1000).keys()],
  );
  assert.equal(busFrames(gotoWindow, "goto_channel").length, 0);

  // No history: a window that starts listening after a post does not get it.
  await ask(dashboard, "bus.post", {
    channel: "comments",
    data: { action: "annotation_added" },
  });
  await ask(gotoWindow, "bus.listen", { channel: "comments" });
  await ask(dashboard, "bus.post", {
    channel: "comments",
    data: { action: "annotation_deleted" },
  });
  await waitFor(() => busFrames(gotoWindow, "comments").length === 1, "the second comment post");
  assert.equal(busFrames(gotoWindow, "comments")[0].payload.data.action, "annotation_deleted");

  // After unlisten nothing arrives.
  await ask(dashboard, "bus.unlisten", { channel: "goto_channel" });
  await ask(gotoWindow, "bus.post", {
    channel: "goto_channel",
    data: { action: "late" },
  });
  await ask(gotoWindow, "bus.post", { channel: "comments", data: "marker" }); // delivered to nobody
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(busFrames(dashboard, "goto_channel").length, 1000);
  dashboard.close();
  gotoWindow.close();
});

test("a page starts, feeds and terminates a native worker; unknown kinds are refused", async () => {
  const dashboard = await connectBridge(run, { label: "dashboard" });
  const worker = await ask(dashboard, "worker.start", { kind: "kick_monitor" });
  assert.equal(typeof worker, "number");
  for (const depth of [100, 101, 101]) {
    await ask(dashboard, "worker.post", {
      worker,
      data: { data: { well_id: "W-1", measured_depth: depth } },
    });
  }
  await waitFor(() => /ACTION_STAYING_THE_SAME/.test(run.output()), "the kick monitor's verdict in the log");
  assert.ok(existsSync(join(run.profile, "db", "kick_db")), "kick_db is declared");
  await ask(dashboard, "worker.terminate", { worker });

  await assert.rejects(
    ask(dashboard, "worker.start", { kind: "no_such_worker" }),
    /unknown worker kind: no_such_worker/,
  );
  dashboard.close();
});

test("a page that starts again ends what the page before it left running", async () => {
  const dashboard = await connectBridge(run, { label: "dashboard" });
  const other = await connectBridge(run, { label: "goto" });
  const worker = await ask(dashboard, "worker.start", { kind: "kick_monitor" });
  await ask(dashboard, "bus.listen", { channel: "zone_channel" });
  await ask(dashboard, "page.start");
  await ask(other, "bus.post", {
    channel: "zone_channel",
    data: { action: "zone_indicator" },
  });
  await ask(dashboard, "worker.post", {
    worker,
    data: { data: { well_id: "after-restart" } },
  });
  await waitFor(
    () => /posted to a worker that has ended/.test(run.output()),
    "the refused post to the ended worker",
  );
  assert.equal(busFrames(dashboard, "zone_channel").length, 0);
  dashboard.close();
  other.close();
});

test("between two real windows a message keeps its dates, special numbers, undefined members and typed arrays", async () => {
  const browser = await launchChromium();
  try {
    const gotoPage = await openHostPage(browser, run, "goto");
    const dashboardPage = await openHostPage(browser, run, "dashboard");
    // Each page describes what it has in its own terms; the two descriptions must be the same.
    const describe = `(m) => {
      const kind = (v) =>
        v instanceof Date ? ["Date", v.getTime()]
        : ArrayBuffer.isView(v) ? [v.constructor.name, Array.from(v, (x) => (typeof x === "bigint" ? String(x) : Object.is(x, -0) ? "-0" : String(x)))]
        : v instanceof Map ? ["Map", [...v].map(([k, x]) => [kind(k), kind(x)])]
        : typeof v === "number" ? ["number", Object.is(v, -0) ? "-0" : String(v)]
        : v === undefined ? ["undefined"]
        : Array.isArray(v) ? ["array", v.map(kind)]
        : v && typeof v === "object" ? ["object", Object.keys(v).map((k) => [k, kind(v[k])])]
        : [typeof v, v];
      return kind(m);
    }`;
    const message = `({
      action: "go_to_date_time",
      data: new Date(Date.UTC(2026, 11, 15, 14)),
      numbers: [NaN, Infinity, -Infinity, -0, 0.1],
      gap: undefined,
      nested: { stillThere: undefined, $date: "text, not a tag" },
      f64: new Float64Array([1.5, NaN, -0]),
      u8: new Uint8Array([0, 255]),
      big: new BigInt64Array([-5n]),
      map: new Map([["at", new Date(0)]]),
    })`;
    await dashboardPage.evaluate(() => {
      globalThis.heard = [];
      new globalThis.farnookHost.BusEndpoint("goto_channel").onmessage = (e) => globalThis.heard.push(e.data);
    });
    // The listen request and the post travel on different connections: post until the first arrives.
    await gotoPage.evaluate(`globalThis.poster = new globalThis.farnookHost.BusEndpoint("goto_channel")`);
    await waitFor(async () => {
      await gotoPage.evaluate(`globalThis.poster.postMessage(${message})`);
      return dashboardPage.evaluate(() => globalThis.heard.length > 0);
    }, "the post in the dashboard page");
    const received = await dashboardPage.evaluate(`(${describe})(globalThis.heard[0])`);
    const sent = await gotoPage.evaluate(`(${describe})(${message})`);
    assert.deepEqual(received, sent);
    assert.deepEqual(received[1][1], ["data", ["Date", Date.UTC(2026, 11, 15, 14)]]);
  } finally {
    await browser.close();
  }
});
