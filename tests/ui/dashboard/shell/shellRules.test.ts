// The dashboard shell's rules: zoom, networks, keys, and the two screen timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  RECEIVE_NETWORKS,
  keyVerdict,
  networkLabel,
  nextZoom,
  saveQuestion,
  startLiveScrollTimer,
  startMemoryRefreshTimer,
  zoomPercent,
} from "../../../../ui/src/dashboard/shell/shellRules";
import { networkFields } from "../../../../ui/src/feed/networks";

describe("zoom", () => {
  it.each([
    [0.8, "in", 0.9],
    [0.8, "out", 0.7],
    [1.3, "reset", 0.8],
    [0.7, "in", 0.8], // 0.7 + 0.1 is 0.7999999999999999 in floating point
    [0.3, "out", 0.3], // the lower bound holds: 0 or below never reaches the window
    [3, "in", 3],
    ["junk", "in", 0.9],
  ] as const)("%s zoomed %s gives %s", (from, action, to) => {
    expect(nextZoom(from, action)).toBe(to);
  });

  it("never goes to 0 or below however often it is zoomed out", () => {
    let factor = 0.8;
    for (let i = 0; i < 20; i++) factor = nextZoom(factor, "out");
    expect(factor).toBeGreaterThan(0);
  });

  it.each([
    [0.8, "80%"],
    [0.9, "90%"],
    [1.25, "125%"],
    [0.29999999999999993, "30%"],
  ])("the top bar shows %s as %s", (factor, text) => {
    expect(zoomPercent(factor)).toBe(text);
  });
});

describe("receive networks", () => {
  it("labels a network value, and nothing for one outside the table", () => {
    expect(networkLabel("Mosquitto")).toBe("TestNet #2");
    expect(networkLabel("videvozirudir")).toBe("VidevOzirudir");
    expect(networkLabel("Atlantis")).toBe("");
    expect(networkLabel(undefined)).toBe("");
  });

  it("gives every network its transport type", () => {
    for (const n of RECEIVE_NETWORKS) {
      expect(networkFields(n.network)).toEqual({ transmit_network: n.network, selected_network: n.type });
    }
    expect(RECEIVE_NETWORKS.filter((n) => n.type === "Ably").map((n) => n.network)).toEqual([
      "videvozirudir",
    ]);
  });
});

describe("keys", () => {
  it.each([
    [{ key: "+", ctrlKey: true }, "zoom-in"],
    [{ key: "=", ctrlKey: true }, "zoom-in"],
    [{ key: "-", ctrlKey: true }, "zoom-out"],
    [{ key: "p", ctrlKey: true }, "block-print"],
    [{ key: "P", ctrlKey: true }, "block-print"],
    [{ key: "F5", ctrlKey: false }, "block-reload"],
    [{ key: "=", ctrlKey: false }, null],
    [{ key: "p", ctrlKey: false }, null],
  ])("%o is %s", (event, verdict) => {
    expect(keyVerdict(event)).toBe(verdict);
  });
});

it("asks about an empty name when no personnel is selected", () => {
  expect(saveQuestion("")).toBe("This will overwrite screen configuration for the . Are you sure?");
  expect(saveQuestion("Geologist")).toBe(
    "This will overwrite screen configuration for the Geologist. Are you sure?",
  );
});

describe("screen timers", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const MINUTE = 60_000;

  it("re-centres after the scroll period, then every period less 20 minutes", () => {
    let scrollTime = 30 * MINUTE;
    const fired: number[] = [];
    const start = Date.now();
    const stop = startLiveScrollTimer(
      () => scrollTime,
      () => fired.push((Date.now() - start) / MINUTE),
    );
    vi.advanceTimersByTime(50 * MINUTE);
    expect(fired).toEqual([30, 40, 50]);
    // A new period is read at the next re-arming.
    scrollTime = 50 * MINUTE;
    vi.advanceTimersByTime(60 * MINUTE);
    expect(fired).toEqual([30, 40, 50, 60, 90]);
    stop();
    vi.advanceTimersByTime(120 * MINUTE);
    expect(fired).toHaveLength(5);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("refreshes every 4 hours only while memory optimization is on", () => {
    let active = false;
    const refreshed: number[] = [];
    const start = Date.now();
    const stop = startMemoryRefreshTimer(
      () => active,
      () => refreshed.push((Date.now() - start) / (60 * MINUTE)),
    );
    vi.advanceTimersByTime(4 * 60 * MINUTE);
    expect(refreshed).toEqual([]);
    active = true;
    vi.advanceTimersByTime(4 * 60 * MINUTE);
    expect(refreshed).toEqual([8]);
    expect(vi.getTimerCount()).toBe(1);
    stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});
