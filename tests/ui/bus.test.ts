import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  BusEndpoint,
  WINDOW_ENDPOINTS,
  closeAllEndpoints,
  firstEndpoint,
  frozenForBus,
  secondEndpoint,
  setTransport,
  startWorker,
} from "../../ui/src/host";
import { notify, request } from "../../ui/src/host/bridge";
import { FakeTransport } from "./fakeTransport";
import { flushBus } from "./flushBus";

let host: FakeTransport;

beforeEach(() => {
  host = new FakeTransport();
  setTransport(host);
});
afterEach(() => closeAllEndpoints());

function received(endpoint: BusEndpoint): unknown[] {
  const got: unknown[] = [];
  endpoint.onmessage = (e) => got.push(e.data);
  return got;
}

describe("bus endpoints in one window", () => {
  it("deliver to the other endpoints of the name, asynchronously, in order, as copies", async () => {
    const poster = new BusEndpoint("dashboard_channel");
    const listener = new BusEndpoint("dashboard_channel");
    const other = new BusEndpoint("pit_volumes");
    const heard = received(listener);
    const ownHeard = received(poster);
    const otherHeard = received(other);

    const record = { action: "well_data", data: { hook_load: 1 } };
    poster.postMessage(record);
    record.data.hook_load = 2; // the poster clears or changes it right after posting
    poster.postMessage({ action: "n", data: 3 });
    expect(heard).toEqual([]); // not yet: delivery is asynchronous
    await flushBus();
    expect(heard).toEqual([
      { action: "well_data", data: { hook_load: 1 } },
      { action: "n", data: 3 },
    ]);
    expect(ownHeard).toEqual([]);
    expect(otherHeard).toEqual([]);
    // and the process carries each post to the other windows
    const posts = host.sent.filter((f) => f.op === "bus.post");
    expect(posts.map((f) => f.data)).toEqual(heard);
    expect(posts.every((f) => f.channel === "dashboard_channel" && !("id" in f))).toBe(true);
  });

  it("hand a message frozen for the bus to every receiver as it is, and refuse changes to it", async () => {
    const poster = new BusEndpoint("params_channel");
    const first = new BusEndpoint("params_channel");
    const second = new BusEndpoint("params_channel");
    const heard = received(second);
    let refused: unknown = null;
    first.onmessage = (e) => {
      try {
        (e.data as { data: { hook_load: number } }).data.hook_load = 99; // a careless receiver
      } catch (error) {
        refused = error;
      }
    };
    const record = frozenForBus({ action: "well_data", data: { hook_load: 1, bits: [1, 2] } });
    poster.postMessage(record);
    poster.postMessage({ action: "plain", data: { n: 1 } });
    await flushBus();
    expect(refused).toBeInstanceOf(TypeError);
    expect(heard[0]).toBe(record); // no copy
    expect(record.data.hook_load).toBe(1);
    expect(Object.isFrozen(record.data.bits)).toBe(true);
    expect(heard[1]).toEqual({ action: "plain", data: { n: 1 } });
    expect(() => frozenForBus({ at: new Date() })).toThrow(TypeError); // only what JSON could carry
    expect(host.sent.filter((f) => f.op === "bus.post").map((f) => f.data)).toEqual(heard);
  });

  it("send posts to the process after the poster's task, but before any frame the page sends later", async () => {
    const poster = new BusEndpoint("goto_channel");
    const listener = new BusEndpoint("goto_channel");
    const heard = received(listener);
    const before = host.sent.length;
    poster.postMessage({ action: "go_to_date_time", data: 1 });
    poster.postMessage({ action: "go_to_date_time", data: 2 });
    expect(host.sent.length).toBe(before); // encoded once the task's own work is done
    // A window that posts and then asks to close: the process must see the posts first.
    void request("window.close", {}).catch(() => {});
    notify("log", { text: "after" });
    const ops = host.sent.slice(before).map((f) => `${f.op}:${JSON.stringify(f.data ?? f.text ?? "")}`);
    expect(ops).toEqual([
      'bus.post:{"action":"go_to_date_time","data":1}',
      'bus.post:{"action":"go_to_date_time","data":2}',
      'window.close:""',
      'log:"after"',
    ]);
    // A receiver here that changes what it got changes nothing that went to the process.
    listener.onmessage = (e) => {
      heard.push(e.data);
      (e.data as { data: number }).data = 99;
    };
    poster.postMessage({ action: "go_to_date_time", data: 3 });
    await flushBus();
    expect(host.sent.at(-1)).toMatchObject({ op: "bus.post", data: { action: "go_to_date_time", data: 3 } });
    // The same when a delivery from the process is already waiting as the post is made.
    host.event("bus", { channel: "goto_channel", data: { action: "from_another_window" } });
    poster.postMessage({ action: "go_to_date_time", data: 4 });
    await flushBus();
    expect(heard.slice(-2)).toEqual([
      { action: "from_another_window", data: 99 },
      { action: "go_to_date_time", data: 99 },
    ]);
    expect(host.sent.at(-1)).toMatchObject({ op: "bus.post", data: { action: "go_to_date_time", data: 4 } });
  });

  it("send posts to the process only on channels another window or worker hears, once the process says which", async () => {
    const poster = new BusEndpoint("dashboard_channel");
    const heard = received(new BusEndpoint("dashboard_channel"));
    const pits = new BusEndpoint("pit_volumes");
    const sent = () => host.sent.filter((f) => f.op === "bus.post").map((f) => `${f.channel} ${f.data}`);
    poster.postMessage(1); // nothing said yet: sent
    host.event("bus.audience", { channels: ["pit_volumes"] });
    poster.postMessage(2); // no other window hears it
    pits.postMessage(3);
    await flushBus();
    host.event("bus.audience", { channels: ["pit_volumes", "dashboard_channel"] });
    poster.postMessage(4);
    await flushBus();
    expect(sent()).toEqual(["dashboard_channel 1", "pit_volumes 3", "dashboard_channel 4"]);
    expect(heard).toEqual([1, 2, 4]); // the window's own endpoints hear every post
    // A new bridge (a reloaded page): nothing known until the process says again.
    setTransport((host = new FakeTransport()));
    new BusEndpoint("dashboard_channel").postMessage(5);
    await flushBus();
    expect(sent()).toEqual(["dashboard_channel 5"]);
  });

  it("let the page's other tasks run while listeners keep answering each other", async () => {
    const ping = new BusEndpoint("zone_channel");
    const pong = new BusEndpoint("zone_channel");
    let exchanged = 0;
    ping.onmessage = () => {
      exchanged++;
      ping.postMessage("ping");
    };
    pong.onmessage = () => pong.postMessage("pong");
    const otherTask = new Promise<number>((resolve) => setTimeout(() => resolve(exchanged), 0));
    ping.postMessage("ping");
    // The timer's task runs in the middle of the exchange, not never.
    const atTimer = await otherTask;
    expect(atTimer).toBeGreaterThan(0);
    ping.close();
    pong.close();
    // The round left waiting for its message task runs before the next test, which expects an idle queue.
    await flushBus();
  });

  it("deliver at the end of the posting task, before the page's next task", async () => {
    const poster = new BusEndpoint("dashboard_channel");
    const heard = received(new BusEndpoint("dashboard_channel"));
    const order: string[] = [];
    setTimeout(() => order.push(`next task: heard ${heard.length}`), 0);
    poster.postMessage(1);
    order.push(`posting task: heard ${heard.length}`);
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    // A record's readouts change in the task that drew its chart, so one frame shows both.
    expect(order).toEqual(["posting task: heard 0", "next task: heard 1"]);
  });

  it("the window's endpoint set gives screens a first endpoint to post on and a second to listen on", async () => {
    expect(WINDOW_ENDPOINTS).toHaveLength(98);
    expect(WINDOW_ENDPOINTS.slice(0, 4)).toEqual([
      "global_channel",
      "global_channel",
      "dashboard_channel",
      "dashboard_channel",
    ]);
    const heard = received(secondEndpoint("dashboard_channel"));
    firstEndpoint("dashboard_channel").postMessage({
      action: "wits_connected",
    });
    await flushBus();
    expect(heard).toEqual([{ action: "wits_connected" }]);
    // each name is listened on once in the process, however many endpoints it has here
    const listens = host.sent.filter((f) => f.op === "bus.listen").map((f) => f.channel);
    expect(new Set(listens).size).toBe(listens.length);
    expect(listens).toContain("goto_channel");
  });

  it("hand a delivery from the process to every endpoint of the name", async () => {
    const a = received(new BusEndpoint("goto_channel"));
    const b = received(new BusEndpoint("goto_channel"));
    host.event("bus", {
      channel: "goto_channel",
      data: { action: "go_to_date_time", data: 5 },
    });
    host.event("bus", { channel: "nobody_here", data: 1 });
    await flushBus();
    expect(a).toEqual([{ action: "go_to_date_time", data: 5 }]);
    expect(b).toEqual(a);
  });

  it("stop after close, and the last close of a name stops listening in the process", async () => {
    const a = new BusEndpoint("comments");
    const b = new BusEndpoint("comments");
    const heard = received(b);
    b.close();
    a.postMessage("x");
    await flushBus();
    expect(heard).toEqual([]);
    expect(host.sent.filter((f) => f.op === "bus.unlisten")).toEqual([]);
    a.close();
    expect(host.sent.filter((f) => f.op === "bus.unlisten").map((f) => f.channel)).toEqual(["comments"]);
    expect(() => a.postMessage("y")).toThrow();
  });

  it("one failing listener does not keep the message from the others", async () => {
    const poster = new BusEndpoint("zone_channel");
    const bad = new BusEndpoint("zone_channel");
    bad.onmessage = () => {
      throw new Error("listener bug");
    };
    const good = received(new BusEndpoint("zone_channel"));
    poster.postMessage({ action: "zone_indicator", value: "Gas Zone" });
    await flushBus();
    expect(good).toHaveLength(1);
  });
});

describe("native workers", () => {
  it("queue messages until the process started the worker, then send them in order", async () => {
    const worker = startWorker("kick_monitor");
    worker.postMessage({ data: { n: 1 } });
    worker.postMessage({ data: { n: 2 } });
    const start = host.sent.find((f) => f.op === "worker.start")!;
    expect(start.kind).toBe("kick_monitor");
    expect(host.sent.filter((f) => f.op === "worker.post")).toEqual([]);
    host.reply(start.id, 7);
    await flushBus();
    worker.postMessage({ data: { n: 3 } });
    const posts = host.sent.filter((f) => f.op === "worker.post");
    expect(posts.map((f) => [f.worker, (f.data as { data: { n: number } }).data.n])).toEqual([
      [7, 1],
      [7, 2],
      [7, 3],
    ]);
  });

  it("hear their own worker's messages and errors only, and nothing after terminate", async () => {
    const worker = startWorker("history");
    const messages: unknown[] = [];
    const errors: string[] = [];
    worker.onmessage = (e) => messages.push(e.data);
    worker.onerror = (e) => errors.push(e.message);
    host.reply(host.sent[0].id, 3);
    await flushBus();
    host.event("worker.message", { worker: 3, data: "mine" });
    host.event("worker.message", { worker: 4, data: "not mine" });
    host.event("worker.error", { worker: 3, message: "database locked" });
    worker.terminate();
    host.event("worker.message", { worker: 3, data: "too late" });
    expect(messages).toEqual(["mine"]);
    expect(errors).toEqual(["database locked"]);
    expect(host.last()).toMatchObject({ op: "worker.terminate", worker: 3 });
  });

  it("report a refused start through onerror", async () => {
    const worker = startWorker("nonsense");
    const errors: string[] = [];
    worker.onerror = (e) => errors.push(e.message);
    host.fail(host.sent[0].id, "unknown worker kind: nonsense");
    await flushBus();
    expect(errors).toEqual(["unknown worker kind: nonsense"]);
  });
});

// What another window posts crosses the process as JSON text (the fake process parses every frame), so each
// case goes out through one page's post and comes back in as the process would deliver it.
async function acrossWindows(message: unknown): Promise<unknown> {
  new BusEndpoint("goto_channel").postMessage(message);
  await flushBus(); // posts go to the process once the poster's task is done
  const post = host.sent.filter((f) => f.op === "bus.post").at(-1)!;
  const heard = received(new BusEndpoint("goto_channel"));
  host.event("bus", { channel: "goto_channel", data: post.data });
  await flushBus();
  return heard.at(-1);
}

const sparse = [1, , 3]; // eslint-disable-line no-sparse-arrays
const VALUES: Array<[string, unknown]> = [
  ["a date", { action: "go_to_date_time", data: new Date("2026-12-15T14:00:00.000Z") }],
  ["an invalid date", new Date(NaN)],
  ["NaN, infinities and -0", { values: [NaN, Infinity, -Infinity, -0, 0, 5e-324, Number.MAX_VALUE] }],
  ["undefined members", { a: undefined, b: [undefined, null], c: { d: undefined } }],
  [
    "typed arrays of every kind",
    {
      f64: new Float64Array([1.5, NaN, -0, Infinity]),
      f32: new Float32Array([0.1, -2]),
      i8: new Int8Array([-128, 127]),
      u8: new Uint8Array([0, 255]),
      clamped: new Uint8ClampedArray([3]),
      i16: new Int16Array([-32768]),
      u16: new Uint16Array([65535]),
      i32: new Int32Array([-1]),
      u32: new Uint32Array([4294967295]),
      big: new BigInt64Array([-(2n ** 63n)]),
      ubig: new BigUint64Array([2n ** 64n - 1n]),
      empty: new Float64Array(0),
    },
  ],
  [
    "array buffers and data views",
    { buffer: new Uint8Array([1, 2, 3]).buffer, view: new DataView(new ArrayBuffer(4)) },
  ],
  ["big integers", { n: 12345678901234567890n, m: -1n }],
  [
    "maps and sets",
    {
      m: new Map<unknown, unknown>([
        ["k", new Date(0)],
        [1, NaN],
      ]),
      s: new Set([1, "a", undefined]),
    },
  ],
  ["regular expressions and errors", { r: /a+b/gi, e: new TypeError("bad value") }],
  [
    "objects whose only member begins with $",
    { $date: 5, nested: { $ref: 0 }, $two: 1, three: { $columns: "x" } },
  ],
  ["a member named __proto__", JSON.parse('{"__proto__": {"polluted": true}, "ok": 1}')],
  ["plain JSON", { action: "well_data", data: { hook_load: 12.5, names: ["a", "b"], on: true, none: null } }],
  ["text, numbers and null alone", "annotation"],
  ["a sparse array", sparse],
];

describe("messages from another window arrive as a post from the same window would", () => {
  it.each(VALUES)("%s", async (_name, message) => {
    const got = await acrossWindows(message);
    // The original, not structuredClone(message): under jsdom that would make arrays of another realm.
    expect(got).toStrictEqual(message);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it("keep shared and circular references", async () => {
    const shared = { depth: 1200 };
    const loop: Record<string, unknown> = { name: "loop" };
    loop.self = loop;
    const got = (await acrossWindows({ a: shared, b: shared, loop, list: [shared] })) as {
      a: object;
      b: object;
      list: object[];
      loop: { self: unknown };
    };
    expect(got.a).toBe(got.b);
    expect(got.list[0]).toBe(got.a);
    expect(got.loop.self).toBe(got.loop);
  });

  it("refuse what structuredClone refuses, at the post", () => {
    const endpoint = new BusEndpoint("goto_channel");
    expect(() => endpoint.postMessage({ f: () => 1 })).toThrow(/could not be cloned/);
    expect(() => endpoint.postMessage(Symbol("s"))).toThrow(/could not be cloned/);
  });
});

// Native workers write JSON; these are the forms they use (docs/bridge.md, "Bus values").
const FROM_WORKERS: Array<[string, unknown, unknown]> = [
  ["a date as milliseconds", { x: { $date: 1765807200000 } }, { x: new Date(1765807200000) }],
  ["no date", { $date: null }, new Date(NaN)],
  ["named numbers", [{ $number: "NaN" }, { $number: "-0" }, { $number: "Infinity" }], [NaN, -0, Infinity]],
  ["plain JSON as it is", { action: "refresh_comments", data: "" }, { action: "refresh_comments", data: "" }],
  ["an unknown tag as the object it is", { $future: [1] }, { $future: [1] }],
  ["a malformed tag as the object it is", { $number: "lots" }, { $number: "lots" }],
  [
    "bytes that are not base64",
    { $bytes: { type: "Uint8Array", base64: "@@" } },
    { $bytes: { type: "Uint8Array", base64: "@@" } },
  ],
  ["a reference to nothing", { a: { $ref: 9 } }, { a: { $ref: 9 } }],
];

describe("messages from native workers", () => {
  it.each(FROM_WORKERS)("read %s", async (_name, wire, expected) => {
    const heard = received(new BusEndpoint("depth_marker"));
    host.event("bus", { channel: "depth_marker", data: wire });
    await flushBus();
    expect(heard).toStrictEqual([expected]);
  });
});
