import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { TICK_MS, TickTimer, shortTime } from "../../../ui/src/readouts/TickTimer";

describe("the tick timer", () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("shows the local time of day in the short form and follows the clock once a second", () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    let t = new Date(2026, 11, 15, 21, 41, 59, 500);
    render(<TickTimer now={() => t} />);
    const time = () => screen.getByTitle("Rig Date/Time").textContent;
    expect(time()).toContain(shortTime(new Date(2026, 11, 15, 21, 41)));
    expect(shortTime(new Date(2026, 11, 15, 21, 41, 59))).not.toMatch(/59/); // no seconds in the short form
    t = new Date(2026, 11, 15, 21, 42, 0, 500);
    act(() => vi.advanceTimersByTime(TICK_MS));
    expect(time()).toContain(shortTime(new Date(2026, 11, 15, 21, 42)));
    expect(screen.getByTitle("Date/Time")).toBeTruthy();
  });

  it("stops its timer when it goes", () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const { unmount } = render(<TickTimer />);
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
