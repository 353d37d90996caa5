import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DashboardEmitter } from "../../../ui/src/dashboard/dashboardEmitter";
import { SHOW_EVERY_MS, attachLiveRecord, useLiveRecordStore } from "../../../ui/src/readouts/liveRecord";

describe("the readouts' record", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // Records arrive at these times (ms); each row lists what the readouts show, and when.
  const cases: Array<{ name: string; arrivals: number[]; shown: Array<[at: number, record: number]> }> = [
    {
      name: "one a second: every record at once",
      arrivals: [0, 1000, 2000],
      shown: [
        [0, 0],
        [1000, 1000],
        [2000, 2000],
      ],
    },
    {
      name: "ten a second: the newest due record, none older than it",
      arrivals: [0, 100, 200, 300, 400, 500, 600],
      shown: [
        [0, 0],
        [300, 300],
        [600, 600],
      ],
    },
    {
      name: "a burst that ends: its last record shows on its own",
      arrivals: [0, 50, 120],
      shown: [
        [0, 0],
        [120 + SHOW_EVERY_MS, 120],
      ],
    },
  ];

  it.each(cases)("$name", ({ arrivals, shown }) => {
    const emitter = new DashboardEmitter();
    const seen: Array<[number, number]> = [];
    const unsubscribe = useLiveRecordStore.subscribe(({ record }) => {
      if (record) seen.push([Date.now(), record.n as number]);
    });
    const start = Date.now();
    const detach = attachLiveRecord(emitter, () => Date.now() - start);
    for (const at of arrivals) {
      vi.advanceTimersByTime(start + at - Date.now());
      emitter.emit("well_data", { n: at });
    }
    vi.advanceTimersByTime(SHOW_EVERY_MS * 2);
    expect(seen.map(([at, n]) => [at - start, n])).toEqual(shown);
    expect(useLiveRecordStore.getState().record?.n).toBe(arrivals.at(-1));
    detach();
    unsubscribe();
    expect(useLiveRecordStore.getState().record).toBeNull();
  });
});
