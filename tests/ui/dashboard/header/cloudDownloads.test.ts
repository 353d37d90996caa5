import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RECORD, liveStatusHarness } from "./harness";

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const ON = { ...RECORD, enableCloudStorage: true };
const OFF = { ...RECORD, enableCloudStorage: false };
const kinds = (h: ReturnType<typeof liveStatusHarness>) => h.workers.map((w) => w.kind);

describe("cloud downloads", () => {
  it("start once while cloud playback stays available, with the record's well and connection text", () => {
    const h = liveStatusHarness();
    h.appInfo.getState().availablePlaybackDataDuration = 144;
    h.controller.attach();
    h.record(ON);
    h.record(ON);
    h.record(ON);
    expect(kinds(h)).toEqual(["range", "history_download", "comment_download"]);
    const mongo = encodeURIComponent(RECORD.mongo_cloud_uri);
    expect(h.workers[0].posted).toEqual([{ data: { wellid: "W-9", mongo } }]);
    expect(h.workers[1].posted).toEqual([{ data: { wellid: "W-9", mongo, duration: 144 } }]);
    expect(h.workers[2].posted).toEqual([{ data: { wellid: "W-9", mongo } }]);
    expect(h.appInfo.getState().cloudPlaybackAvailable).toBe(true);
    expect(h.cloudStatus.getState()).toMatchObject({ downloading: true, total: 144 });
  });

  it("never start while cloud storage is off", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.record(OFF);
    h.record({ ...RECORD, enableCloudStorage: "true" });
    expect(h.workers).toEqual([]);
    expect(h.appInfo.getState().cloudPlaybackAvailable).toBe(false);
  });

  it("switching off ends the running history download; switching on again starts anew", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.record(ON);
    const [range, history, comments] = h.workers;
    h.record(OFF);
    expect(history.terminated).toBe(true);
    expect(range.terminated).toBe(false);
    expect(comments.terminated).toBe(false);
    expect(h.appInfo.getState().cloudPlaybackAvailable).toBe(false);
    expect(h.cloudStatus.getState().downloading).toBe(false);
    h.record(ON);
    expect(kinds(h)).toEqual([
      "range",
      "history_download",
      "comment_download",
      "range",
      "history_download",
      "comment_download",
    ]);
    expect(h.cloudStatus.getState().downloading).toBe(true);
  });

  it("progress drives the indicator: step, total and the cloud dot; self_close removes it", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.record(ON);
    const bus = h.channel("download_playback");
    bus.deliver({
      action: "download_progress",
      percentage_completed: 6.25,
      fetch_count: 3,
      call_api_server: true,
      max_fetch_count: 48,
    });
    expect(h.cloudStatus.getState()).toEqual({ downloading: true, askingCloud: true, fetched: 3, total: 48 });
    bus.deliver({ action: "download_progress", fetch_count: 4, call_api_server: false, max_fetch_count: 48 });
    expect(h.cloudStatus.getState()).toMatchObject({ askingCloud: false, fetched: 4 });
    bus.deliver({ action: "self_close" });
    expect(h.cloudStatus.getState().downloading).toBe(false);
    // still once per period: the next record does not start another download
    h.record(ON);
    expect(h.workers).toHaveLength(3);
  });

  it("the history worker's end message or failure removes the indicator; a failure terminates it", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.record(ON);
    h.workers[1].send({ completed: "true", with_error: false });
    expect(h.cloudStatus.getState().downloading).toBe(false);

    const g = liveStatusHarness();
    g.controller.attach();
    g.record(ON);
    g.workers[1].fail();
    expect(g.workers[1].terminated).toBe(true);
    expect(g.cloudStatus.getState().downloading).toBe(false);
    expect(console.error).toHaveBeenCalled();
  });

  it("a failing range or comment worker is terminated without touching the indicator", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.record(ON);
    h.workers[2].fail();
    expect(h.workers[2].terminated).toBe(true);
    expect(h.cloudStatus.getState().downloading).toBe(true);
  });

  it("detaching the dashboard ends its download workers", () => {
    const h = liveStatusHarness();
    h.controller.attach();
    h.record(ON);
    h.controller.detach();
    expect(h.workers.every((w) => w.terminated)).toBe(true);
  });
});
