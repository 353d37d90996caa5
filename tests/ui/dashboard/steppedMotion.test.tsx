import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import {
  PulsingSpan,
  STEP_MS,
  bounceOffset,
  movingCount,
  atBeat,
  nextBeatDelay,
  pulseOpacity,
} from "../../../ui/src/dashboard/steppedMotion";
import { BlockPositionGauge } from "../../../ui/src/dashboard/header";
import { useLiveStatusStore } from "../../../ui/src/dashboard/liveStatusStore";

describe("the stepped pulse and bounce", () => {
  it.each([
    // t, period, low, opacity
    // never quite 1: an opacity that reaches 1 would have every layer of the page worked out again
    [0, 1000, 0.4, 0.99],
    [250, 1000, 0.4, 0.7],
    [500, 1000, 0.4, 0.4],
    [750, 1000, 0.4, 0.7],
    [1000, 1000, 0.4, 0.99],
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

  it.each([
    // now, wanted delay, wait to the beat
    [0, 0, 0],
    [0, 1, 500],
    [1000, 1000, 1000],
    [1010, 1000, 1490],
    [1499, 0, 1],
    [1100, -5, 400],
  ])("from %i ms, a change wanted %i ms later waits %i ms, to a beat", (now, delay, wait) => {
    expect(nextBeatDelay(delay, now)).toBe(wait);
  });
});

describe("the clock that moves the marks", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("changes a shown mark a few times a period and lets it go when it is removed", () => {
    const { container, unmount } = render(<PulsingSpan periodMs={2000} data-testid="mark" />);
    const mark = container.querySelector("span")!;
    const seen: string[] = [];
    for (let i = 0; i < 8; i++) {
      act(() => vi.advanceTimersByTime(STEP_MS));
      seen.push(mark.style.opacity);
    }
    // Four steps a period over two periods: half-way down, the low one, back up, full.
    expect(seen).toEqual(["0.7", "0.4", "0.7", "0.99", "0.7", "0.4", "0.7", "0.99"]);
    expect(movingCount()).toBe(1);
    unmount();
    expect(movingCount()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("runs changes due at a beat in the same timer task as the marks' step, and cancels them", () => {
    const { container, unmount } = render(<PulsingSpan periodMs={2000} />);
    const mark = container.querySelector("span")!;
    const log: string[] = [];
    act(() => vi.advanceTimersByTime(100)); // at 100 ms
    atBeat(() => log.push(`words ${performance.now()} ${mark.style.opacity}`), 300); // the beat at 500
    atBeat(() => log.push(`later ${performance.now()}`), 1000); // 1500
    const cancel = atBeat(() => log.push("cancelled"), 600); // 1000
    expect(vi.getTimerCount()).toBe(1); // one timer for all of them
    cancel();
    act(() => vi.advanceTimersByTime(400));
    // The waiting change runs before the marks move, in that same task.
    expect(log).toEqual(["words 500 0.99"]);
    expect(mark.style.opacity).toBe("0.7");
    act(() => vi.advanceTimersByTime(1000));
    expect(log).toEqual(["words 500 0.99", "later 1500"]);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
    // With no marks to move, work waiting for a beat still runs on it.
    atBeat(() => log.push(`alone ${performance.now()}`), 10);
    act(() => vi.advanceTimersByTime(600));
    expect(log.at(-1)).toBe("alone 2000");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("moves the drill string only while the bit turns, and puts it back when it stops", () => {
    useLiveStatusStore.setState({ rotating: true });
    const { container } = render(<BlockPositionGauge />);
    const string = container.querySelector(".ls-string") as HTMLElement;
    const offsets = new Set<string>();
    for (let i = 0; i < 4; i++) {
      act(() => vi.advanceTimersByTime(STEP_MS));
      offsets.add(string.style.backgroundPosition);
    }
    expect(offsets).toEqual(new Set(["center 0px", "center 2px"]));

    act(() => useLiveStatusStore.setState({ rotating: false }));
    expect(string.getAttribute("data-moving")).toBe("false");
    expect(string.style.backgroundPosition).toBe("");
    expect(vi.getTimerCount()).toBe(0);
  });
});
