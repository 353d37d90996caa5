import { describe, expect, it } from "vitest";
import { fitGrid } from "../../../ui/src/readouts/fittedGrid";

const GAUGES = { chrome: 44, sideChrome: 14, gap: 6, maxSize: 220, minColumns: 2 };

describe("dials and tanks fitted to the right column's room", () => {
  it.each([
    // what, width, height, count, columns, size
    ["a full-height column (1920 × 1080): two columns", 440, 700, 6, 2, 185],
    ["a short column (1366 × 768): three columns, larger than two would give", 406, 350, 6, 3, 117],
    ["a very wide, low room: all six in a row", 1200, 200, 6, 6, 156],
    ["a tall room: two columns, no larger than a dial is drawn", 600, 2000, 6, 2, 220],
    ["three tanks in a narrow room: two columns", 300, 600, 3, 2, 133],
  ])("%s", (_what, width, height, count, columns, size) => {
    expect(fitGrid(width, height, count, GAUGES)).toEqual({ columns, size });
  });

  it.each([
    ["no size yet (nothing laid out)", 0, 0, 6],
    ["no room at all", 400, -10, 6],
    ["nothing to show", 400, 400, 0],
  ])("%s: the column's own layout and no size", (_what, width, height, count) => {
    const fit = fitGrid(width, height, count, GAUGES);
    expect(fit.size).toBe(0);
    expect(fit.columns).toBeLessThanOrEqual(2);
  });
});
