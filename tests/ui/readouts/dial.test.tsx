import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { Dial, NEEDLE_MOVE_MS } from "../../../ui/src/readouts/Dial";

describe("the dial's needle", () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("turns over its move at one value a second, and steps when values come faster than a move", () => {
    vi.useFakeTimers({ toFake: ["performance"] });
    const { container, rerender } = render(<Dial fraction={0.1} max={100} id="t" />);
    const needle = () => container.querySelector(".dial-needle") as SVGSVGElement;
    const step = (fraction: number, afterMs: number) => {
      vi.advanceTimersByTime(afterMs);
      rerender(<Dial fraction={fraction} max={100} id="t" />);
      return needle().style.transition;
    };
    // A second apart: the stylesheet's move.
    expect(step(0.5, 1000)).toBe("");
    // A tenth of a second apart: straight there.
    expect(step(0.6, 100)).toBe("none");
    expect(step(0.7, 100)).toBe("none");
    // A pause as long as a move: glides again.
    expect(step(0.2, NEEDLE_MOVE_MS)).toBe("");
    expect(needle().style.transform).toBe("rotate(189deg)");
  });
});
