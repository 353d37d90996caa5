import { beforeEach, describe, expect, it } from "vitest";
import { setTransport } from "../../ui/src/host";
import { createLiveValuesStore } from "../../ui/src/history/liveValuesStore";
import "../../ui/src/history/recorder";
import { FakeTransport } from "./fakeTransport";

describe("recording of live records", () => {
  let transport: FakeTransport;
  beforeEach(() => {
    transport = new FakeTransport();
    setTransport(transport);
  });

  it("hands every record to the process after the mirror update, without waiting for an answer", () => {
    const store = createLiveValuesStore();
    const record = {
      well_id: "W",
      timestamp: "2025-12-15T10:00:00.000Z",
      hook_load: "12.5",
      bit_depth: 7,
    };
    store.getState().addNewPlotData(record);
    const frame = transport.last();
    expect(frame.op).toBe("store.record");
    expect(frame.record).toEqual(record);
    expect(frame.id).toBeUndefined();
  });

  it("ignores what is not a record", () => {
    const store = createLiveValuesStore();
    store.getState().addNewPlotData("not a record");
    expect(transport.sent.filter((f) => f.op === "store.record")).toHaveLength(0);
  });
});
