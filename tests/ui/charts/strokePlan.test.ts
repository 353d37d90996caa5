import { describe, expect, it } from "vitest";
import { strokePlan } from "../../../ui/src/charts/timeLogPlot";

// A wide line is drawn as one-pixel lines side by side: they must cover the whole width without gaps that
// show (copies at most half a pixel apart), stay centred on the line, and widen it across and along.
describe("strokePlan", () => {
  it.each([0.5, 0.8, 1])("strokes a line of %s px as it is", (width) => {
    expect(strokePlan(width)).toEqual({ width, offsets: [[0, 0]] });
  });

  it.each([1.2, 1.5, 2, 2.4, 3, 4.5, 6])("covers a line of %s px with one-pixel copies", (width) => {
    const plan = strokePlan(width);
    expect(plan.width).toBe(1);
    const extra = width - 1;
    for (const axis of [0, 1]) {
      // The copies along one arm of the L: the other coordinate is the arm's edge.
      const arm = plan.offsets.filter((o) => o[1 - axis] === -extra / 2).map((o) => o[axis]);
      arm.sort((a, b) => a - b);
      expect(arm[0]).toBeCloseTo(-extra / 2);
      expect(arm[arm.length - 1]).toBeCloseTo(extra / 2);
      for (let i = 1; i < arm.length; i++) expect(arm[i] - arm[i - 1]).toBeLessThanOrEqual(0.5 + 1e-9);
    }
    // No copy twice.
    expect(new Set(plan.offsets.map((o) => o.join())).size).toBe(plan.offsets.length);
  });
});
