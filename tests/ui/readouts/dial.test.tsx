import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { Dial, NEEDLE_HALF_MS, NEEDLE_MOVE_MS } from "../../../ui/src/readouts/Dial";
import { STEP_MS } from "../../../ui/src/dashboard/steppedMotion";
import { needleAngle } from "../../../ui/src/readouts/gaugeRules";

describe("the dial's needle", () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  function dial() {
    vi.useFakeTimers({ toFake: ["performance", "setTimeout", "clearTimeout"] });
    const { container, rerender } = render(<Dial fraction={0.1} max={100} id="t" />);
    const angle = () =>
      Number(
        /rotate\((.+)deg\)/.exec(
          (container.querySelector(".dial-needle") as SVGSVGElement).style.transform,
        )?.[1],
      );
    const show = (fraction: number, afterMs: number) => {
      act(() => vi.advanceTimersByTime(afterMs));
      rerender(<Dial fraction={fraction} max={100} id="t" />);
    };
    const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));
    return { angle, show, wait };
  }

  it.each([
    // the value comes at this time of the page's clock; the needle rests half-way until the beat
    [1000, 1250],
    [1100, 1250],
    [1200, 1500], // the next beat is too close: the one after
  ])(
    "starts at its value; a value that comes at %i ms turns it half-way, then all the way on the beat at %i ms",
    (at, beat) => {
      const { angle, show, wait } = dial();
      expect(angle()).toBeCloseTo(needleAngle(0.1));
      show(0.7, at);
      const [from, to] = [needleAngle(0.1), needleAngle(0.7)];
      expect(angle()).toBeCloseTo((from + to) / 2);
      expect(beat - at).toBeGreaterThanOrEqual(NEEDLE_HALF_MS);
      wait(beat - at - 1);
      expect(angle()).toBeCloseTo((from + to) / 2);
      wait(1);
      expect(angle()).toBeCloseTo(to);
      expect(beat % STEP_MS).toBe(0);
      wait(NEEDLE_MOVE_MS);
      expect(angle()).toBeCloseTo(to);
    },
  );

  it("goes straight to values that come faster than a move, and a move cut short starts where it was drawn", () => {
    const { angle, show, wait } = dial();
    show(0.5, 1000);
    const firstStep = angle();
    // A tenth of a second later: straight to the newest value; the rest of the old move is dropped.
    show(0.2, 100);
    expect(angle()).toBeCloseTo(needleAngle(0.2));
    wait(NEEDLE_MOVE_MS);
    expect(angle()).toBeCloseTo(needleAngle(0.2));
    expect(firstStep).not.toBeCloseTo(needleAngle(0.2));
    // After a pause as long as a move it glides again, from where it stands.
    show(0.8, NEEDLE_MOVE_MS);
    expect(angle()).toBeCloseTo((needleAngle(0.2) + needleAngle(0.8)) / 2);
  });
});
