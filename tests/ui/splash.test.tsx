import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { setTransport } from "../../ui/src/host";
import Splash from "../../ui/src/frame/Splash";
import { INITIAL_SPLASH, SPLASH_MESSAGES, nextSplashState, splashLine } from "../../ui/src/frame/splashState";
import { FakeTransport } from "./fakeTransport";

const sequence = (...values: number[]) => {
  let i = 0;
  return () => values[i++ % values.length];
};

describe("splash tick", () => {
  it.each([
    ["lowest draws", [0, 0], 10, 0],
    ["highest draws", [0.999999, 0.999999], 100, 8],
    ["a middle draw", [0.5, 0.5], 55, 4],
  ])("%s give percentage %i and message %i", (_, draws, percentage, messageIndex) => {
    expect(nextSplashState(INITIAL_SPLASH, sequence(...draws))).toEqual({
      percentage,
      messageIndex,
    });
  });

  it("never lowers the percentage, but still changes the message", () => {
    expect(nextSplashState({ messageIndex: 3, percentage: 80 }, sequence(0.1, 0.9))).toEqual({
      percentage: 80,
      messageIndex: 8,
    });
  });

  it("stays in bounds and never falls over many real random ticks", () => {
    let state = INITIAL_SPLASH;
    const seen = new Set<number>();
    for (let i = 0; i < 2000; i++) {
      const next = nextSplashState(state);
      expect(next.percentage).toBeGreaterThanOrEqual(state.percentage);
      expect(next.percentage).toBeLessThanOrEqual(100);
      expect(Number.isInteger(next.percentage)).toBe(true);
      seen.add(next.messageIndex);
      state = next;
    }
    expect([...seen].sort()).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8]);
  });

  it("reads as message, blank, percentage and %", () => {
    expect(splashLine({ messageIndex: 2, percentage: 57 })).toBe("Reading preferences... 57%");
    expect(SPLASH_MESSAGES).toHaveLength(9);
  });
});

describe("splash screen", () => {
  let host: FakeTransport;

  beforeEach(() => {
    vi.useFakeTimers();
    host = new FakeTransport("gtk", "splashscreen");
    setTransport(host);
  });

  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const ops = () => host.sent.map((f) => (f.op === "command" ? `command:${String(f.name)}` : f.op));

  it("shows its window, updates once a second and opens the playback window once", async () => {
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    render(
      <StrictMode>
        <Splash />
      </StrictMode>,
    );
    expect(host.sent[0]).toMatchObject({ op: "window.op", action: "show" });
    expect(host.sent[0]).not.toHaveProperty("label");
    expect(screen.getByText("Please wait...initializing application 10%")).toBeTruthy();

    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByText("Done sorting font list... 55%")).toBeTruthy();

    act(() => vi.advanceTimersByTime(3999));
    expect(ops()).not.toContain("window.create");
    act(() => vi.advanceTimersByTime(1));
    const creates = host.sent.filter((f) => f.op === "window.create");
    expect(creates).toEqual([
      {
        v: 2,
        id: creates[0].id,
        op: "window.create",
        label: "playbackavailable",
        options: {
          url: "./../index.html",
          title: "Korvane® Cloud Playback",
          width: 600,
          height: 350,
          maximized: false,
          maximizable: true,
          minimizable: true,
          resizable: false,
          center: true,
        },
      },
    ]);
    await act(async () => host.reply(creates[0].id, null));
    expect(ops().at(-1)).toBe("command:close_splashscreen");
  });

  it("stays up when the playback window cannot be opened", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<Splash />);
    act(() => vi.advanceTimersByTime(5000));
    await act(async () => host.fail(host.last().id, "no display"));
    expect(ops()).not.toContain("command:close_splashscreen");
    expect(String(error.mock.calls[0][0])).toContain("no display");
    act(() => vi.advanceTimersByTime(10000));
    expect(ops().filter((op) => op === "window.create")).toHaveLength(1);
    expect(screen.getByAltText("Korvane® Farnook")).toBeTruthy();
  });
});
