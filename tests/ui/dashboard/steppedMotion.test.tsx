import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import {
  PulsingSpan,
  STEP_MS,
  bounceOffset,
  movingCount,
  pulseOpacity,
} from "../../../ui/src/dashboard/steppedMotion";
import { BlockPositionGauge } from "../../../ui/src/dashboard/header";
import { useLiveStatusStore } from "../../../ui/src/dashboard/liveStatusStore";

describe("the stepped pulse and bounce", () => {
  it.each([
    // t, period, low, opacity
    [0, 1000, 0.4, 1],
    [250, 1000, 0.4, 0.7],
    [500, 1000, 0.4, 0.4],
    [750, 1000, 0.4, 0.7],
    [1000, 1000, 0.4, 1],
    [800, 1600, 0.25, 0.25],
  ])("at %i ms of a %i ms pulse down to %f the opacity is %f", (t, period, low, opacity) => {
    expect(pulseOpacity(t, period, low)).toBeCloseTo(opacity, 2);
  });

  it.each([
    [0, 0],
    [199, 0],
    [200, 2],
    [399, 2],
    [400, 0],
  ])("at %i ms of a 400 ms bounce the string is %i px down", (t, px) => {
    expect(bounceOffset(t, 400)).toBe(px);
  });
});

describe("the clock that moves the marks", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "performance"] });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("changes a shown mark a few times a period and lets it go when it is removed", () => {
    const { container, unmount } = render(<PulsingSpan periodMs={1000} data-testid="mark" />);
    const mark = container.querySelector("span")!;
    const seen = new Set<string>();
    for (let i = 0; i < 8; i++) {
      act(() => vi.advanceTimersByTime(STEP_MS));
      seen.add(mark.style.opacity);
    }
    // Four steps a period over two periods: full, half-way down, the low one, back up.
    expect(seen).toEqual(new Set(["1", "0.7", "0.4"]));
    expect(seen).toContain("0.4");
    expect(movingCount()).toBe(1);
    unmount();
    expect(movingCount()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("moves the drill string only while the bit turns, and puts it back when it stops", () => {
    useLiveStatusStore.setState({ rotating: true });
    const { container } = render(<BlockPositionGauge />);
    const string = container.querySelector("svg.ls-string") as SVGSVGElement;
    const offsets = new Set<string>();
    for (let i = 0; i < 4; i++) {
      act(() => vi.advanceTimersByTime(STEP_MS));
      offsets.add(string.style.transform);
    }
    expect(offsets).toEqual(new Set(["translateY(0px)", "translateY(2px)"]));

    act(() => useLiveStatusStore.setState({ rotating: false }));
    expect(string.getAttribute("data-moving")).toBe("false");
    expect(string.style.transform).toBe("");
    expect(vi.getTimerCount()).toBe(0);
  });
});
