import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  BusEndpoint,
  WINDOW_ENDPOINTS,
  closeAllEndpoints,
  firstEndpoint,
  secondEndpoint,
  setTransport,
  startWorker,
} from "../../ui/src/host";
import { FakeTransport } from "./fakeTransport";

let host: FakeTransport;
const settle = () => new Promise((r) => setTimeout(r, 5));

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
    await settle();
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
    await settle();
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
    await settle();
    expect(a).toEqual([{ action: "go_to_date_time", data: 5 }]);
    expect(b).toEqual(a);
  });

  it("stop after close, and the last close of a name stops listening in the process", async () => {
    const a = new BusEndpoint("comments");
    const b = new BusEndpoint("comments");
    const heard = received(b);
    b.close();
    a.postMessage("x");
    await settle();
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
    await settle();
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
    await settle();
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
    await settle();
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
    await settle();
    expect(errors).toEqual(["unknown worker kind: nonsense"]);
  });
});
