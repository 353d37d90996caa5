// The window's dispatcher against a stand-in process: the real worker, bus and emitter plumbing.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeAllEndpoints, secondEndpoint, setTransport } from "../../../ui/src/host";
import { dashboardEmitter } from "../../../ui/src/dashboard/dashboardEmitter";
import { useAppInfoStore } from "../../../ui/src/frame/appInfoStore";
import { windowFeedDispatcher } from "../../../ui/src/feed/windowFeed";
import { FakeTransport } from "../fakeTransport";
import { flushBus } from "../flushBus";
import { settle } from "./feedHarness";

let host: FakeTransport;

beforeEach(() => {
  host = new FakeTransport("gtk", "dashboard");
  setTransport(host);
});
afterEach(() => {
  windowFeedDispatcher().stop();
  closeAllEndpoints();
  vi.restoreAllMocks();
});

async function startedFeed(workerId: number) {
  useAppInfoStore.getState().setSelectedNetwork("MQTT");
  useAppInfoStore.getState().setTransID("TX-1");
  windowFeedDispatcher().start();
  const start = host.sent.findLast((f) => f.op === "worker.start")!;
  expect(start.kind).toBe("feed");
  host.reply(start.id, workerId);
  await settle();
}

describe("the dashboard window's feed", () => {
  it("starts a feed worker in the process and sends it the start message", async () => {
    await startedFeed(11);
    expect(host.sent.filter((f) => f.op === "worker.post")).toEqual([
      expect.objectContaining({
        worker: 11,
        data: expect.objectContaining({
          action: "connect",
          type: "MQTT",
          data: expect.objectContaining({ tx_id: "TX-1" }),
        }),
      }),
    ]);
  });

  it("fans an envelope out to the process, to the window's own listeners and to the emitter", async () => {
    await startedFeed(12);
    const heard: unknown[] = [];
    secondEndpoint("dashboard_channel").onmessage = (e) => heard.push(e.data);
    const plotted: unknown[] = [];
    const off = dashboardEmitter.on("well_data_plot", (e) => plotted.push(e));
    const envelope = { action: "well_data", data: { well_id: "W-1", hook_load: 5 } };
    host.event("worker.message", { worker: 12, data: JSON.stringify(envelope) });
    await settle();
    await flushBus(); // bus deliveries run on a message task, which a timer may overtake

    off();
    expect(plotted).toEqual([envelope]);
    expect(heard).toEqual([{ data: envelope, action: "well_data" }]);
    expect(host.sent.filter((f) => f.op === "bus.post").map((f) => f.channel)).toEqual([
      "dashboard_channel",
      "pit_volumes",
      "params_channel",
      "well_info_channel",
      "team_channel",
      "chart_one_socket",
      "chart_two_socket",
      "chart_three_socket",
      "chrom_socket",
    ]);
  });

  it("terminates the worker in the process when it reports an error", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await startedFeed(13);
    host.event("worker.error", { worker: 13, message: "script error" });
    await settle();
    expect(host.last()).toMatchObject({ op: "worker.terminate", worker: 13 });
    expect(windowFeedDispatcher().running).toBe(false);
  });
});
