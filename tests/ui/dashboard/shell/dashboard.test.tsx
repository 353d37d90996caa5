// The dashboard screen against a stand-in process: start-up, menus and what they send, and the end.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { closeAllEndpoints, secondEndpoint, setTransport } from "../../../../ui/src/host";
import { APP_INFO_DEFAULTS, useAppInfoStore } from "../../../../ui/src/frame/appInfoStore";
import { CHART_CONFIG_DEFAULTS, useChartConfigStore } from "../../../../ui/src/charts/chartConfigStore";
import { LIVE_VALUES_DEFAULTS, useLiveValuesStore } from "../../../../ui/src/history/liveValuesStore";
import { WELL_DEFAULTS, useWellStore } from "../../../../ui/src/frame/wellStore";
import { dashboardEmitter } from "../../../../ui/src/dashboard/dashboardEmitter";
import { windowFeedDispatcher } from "../../../../ui/src/feed/windowFeed";
import { LIVE_STATUS_INITIAL, useLiveStatusStore } from "../../../../ui/src/dashboard/liveStatusStore";
import Dashboard from "../../../../ui/src/dashboard/Dashboard";
import { FakeTransport } from "../../fakeTransport";
import { flushBus } from "../../flushBus";
import { answer, frames, only } from "../../screens/screenHost";

let host: FakeTransport;

beforeEach(() => {
  localStorage.clear();
  useAppInfoStore.setState({ ...APP_INFO_DEFAULTS, transmit_network: "Eclipse", selected_network: "MQTT" });
  useChartConfigStore.setState({ ...CHART_CONFIG_DEFAULTS });
  useLiveValuesStore.setState({ ...LIVE_VALUES_DEFAULTS });
  useWellStore.setState({ ...WELL_DEFAULTS });
  host = new FakeTransport("browser", "dashboard");
  setTransport(host);
  vi.stubGlobal("speechSynthesis", {
    getVoices: () => [{ name: "David" }, { name: "Zira" }],
    addEventListener: () => {},
    removeEventListener: () => {},
  });
  // jsdom plays no sound; a refusing element is what a locked engine gives.
  vi.spyOn(HTMLMediaElement.prototype, "play").mockRejectedValue(new Error("no audio here"));
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  for (const overlay of document.querySelectorAll(".host-dialog-overlay")) overlay.remove();
  windowFeedDispatcher().stop();
  closeAllEndpoints();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const openMenu = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const choose = (name: string) =>
  fireEvent.click(screen.queryByRole("menuitem", { name }) ?? screen.getByRole("menuitemcheckbox", { name }));
const dialogButton = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

async function mounted() {
  await act(async () => {
    render(<Dashboard />);
  });
}

describe("the dashboard opening", () => {
  it("starts the feed worker, applies the stored zoom and shows the network and connection", async () => {
    useAppInfoStore.setState({ zoom_factor: 1.1 });
    await mounted();
    expect(only(host, "worker.start", { kind: "feed" }).kind).toBe("feed");
    // The kick monitor starts with the dashboard too.
    expect(only(host, "worker.start", { kind: "kick_monitor" })).toBeTruthy();
    expect(only(host, "command", { name: "zoom_window" }).args).toEqual({ scaleFactor: 1.1 });
    expect(screen.getByText("TestNet #1")).toBeTruthy();
    expect(screen.getByText("110%")).toBeTruthy();
    expect(screen.getByText("Not Connected").getAttribute("title")).toBe(
      "Not Connected to the Korvane Transmit Cloud",
    );
    act(() => windowFeedDispatcher().setConnected(true));
    expect(screen.getByText("Connected").getAttribute("title")).toBe(
      "Connected to the Korvane Transmit Cloud",
    );
    expect(document.querySelector("[data-status=top-bar]")?.getAttribute("data-connected")).toBe("true");
  });

  it.each([
    ["no record yet", null, { blockThumb: 0, blockPercentage: 65 }],
    ["a record came first", 1_700_000_000_000, { blockThumb: 60, blockPercentage: 50 }],
  ])("puts the block gauge to its start 5 s after opening: %s", async (_, lastUpdate, gauge) => {
    vi.useFakeTimers();
    try {
      useLiveStatusStore.setState({ ...LIVE_STATUS_INITIAL, blockThumb: 12, blockPercentage: 10 });
      await mounted();
      useLiveStatusStore.setState({ lastUpdate, blockThumb: 60, blockPercentage: 50 });
      await act(async () => vi.advanceTimersByTime(5000));
      expect(useLiveStatusStore.getState()).toMatchObject(gauge);
    } finally {
      vi.useRealTimers();
    }
  });

  it("ends the feed worker when it closes and saves the screen configuration on unload", async () => {
    await mounted();
    const start = only(host, "worker.start", { kind: "feed" });
    await answer(host, start, 7);
    const log = vi.spyOn(console, "log");
    window.dispatchEvent(new Event("beforeunload"));
    expect(log).toHaveBeenCalledWith("Performing save configuration before exiting the page for this user");
    cleanup();
    expect(frames(host, "worker.terminate", { worker: 7 })).toHaveLength(1);
  });
});

describe("the menus", () => {
  it("posts a comment font size on action_channel only when it changes", async () => {
    await mounted();
    const heard: unknown[] = [];
    secondEndpoint("action_channel").onmessage = (e) => heard.push(e.data);
    openMenu("Edit");
    choose("Comment Font Size");
    choose("14px");
    openMenu("Edit");
    choose("Comment Font Size");
    choose("18px");
    await act(flushBus);
    expect(heard).toEqual([{ action: "change_comment_font_size", data: { font_size: 18 } }]);
    expect(useChartConfigStore.getState().comment_font_size).toBe(18);
  });

  it("raises the line width and theme events and keeps zoom out above 0", async () => {
    await mounted();
    const events: unknown[] = [];
    const offs = ["ChangeSeriesLineWidth", "chart_theme_emitted"].map((e) =>
      dashboardEmitter.on(e, (arg) => events.push([e, arg])),
    );
    openMenu("Edit");
    choose("Plot Line Thickness");
    choose("Plot Line 2.5");
    openMenu("⚙");
    choose("Chart theme");
    choose("White Mode");
    offs.forEach((off) => off());
    expect(events).toEqual([
      ["ChangeSeriesLineWidth", 2.5],
      ["chart_theme_emitted", "White Mode"],
    ]);
    for (let i = 0; i < 12; i++) fireEvent.click(screen.getByTitle("Zoom Out"));
    const factors = frames(host, "command", { name: "zoom_window" }).map(
      (f) => (f.args as { scaleFactor: number }).scaleFactor,
    );
    expect(Math.min(...factors)).toBeGreaterThan(0);
    expect(factors.slice(0, 3)).toEqual([0.8, 0.7, 0.6]);
  });

  it("restarts the feed worker on the network chosen in the Receive menu", async () => {
    await mounted();
    await answer(host, only(host, "worker.start", { kind: "feed" }), 3);
    openMenu("Receive");
    // The pointer reaches the entry before the click, as a mouse does.
    fireEvent.mouseEnter(screen.getByRole("menuitem", { name: "Receive Network" }).parentElement!);
    choose("Receive Network");
    choose("VidevOzirudir");
    expect(useAppInfoStore.getState().transmit_network).toBe("videvozirudir");
    expect(useAppInfoStore.getState().selected_network).toBe("Ably");
    expect(frames(host, "worker.terminate", { worker: 3 })).toHaveLength(1);
    expect(frames(host, "worker.start", { kind: "feed" })).toHaveLength(2);
    expect(screen.getByText("VidevOzirudir", { selector: ".shell-yellow" })).toBeTruthy();
  });

  it("opens the chromatograph screen (window pelmora) from the Edit menu", async () => {
    await mounted();
    openMenu("Edit");
    choose("Pelmora™ Chromatograph...");
    const created = only(host, "window.create", { label: "pelmora" });
    expect(created.options).toMatchObject({ url: "./../../index.html", title: "Pelmora™", visible: true });
  });

  it("asks before quitting and, only on yes, ends the program with all its windows", async () => {
    await mounted();
    openMenu("File");
    choose("Quit");
    await screen.findByText("Exiting Farnook... Are you sure?");
    await act(async () => dialogButton("Cancel"));
    expect(frames(host, "window.op", { action: "close" })).toEqual([]);
    expect(frames(host, "command", { name: "exit_program" })).toEqual([]);
    openMenu("File");
    choose("Quit");
    await screen.findByText("Exiting Farnook... Are you sure?");
    await act(async () => dialogButton("Exit Farnook"));
    expect(frames(host, "command", { name: "exit_program" })).toHaveLength(1);
  });

  it("saves the screen configuration under the current screen name after asking", async () => {
    useWellStore.setState({ selectedPersonnel: "" });
    useChartConfigStore.setState({ current_screen_name: "geologist1" });
    await mounted();
    fireEvent.click(screen.getByTitle("Save Screen Configuration"));
    await screen.findByText("This will overwrite screen configuration for the . Are you sure?");
    await act(async () => dialogButton("Save configurations"));
    await screen.findByText("Screen configurations saved successfully!");
    expect(useChartConfigStore.getState().current_screen_name).toBe("geologist1");
    expect(useChartConfigStore.getState().geologist1ScreenConfigObject).toEqual([
      expect.objectContaining({}),
    ]);
  });

  it("shows the playback jumps with their separators and raises them", async () => {
    await mounted();
    const jumps: unknown[] = [];
    const off = dashboardEmitter.on("go_up_hours", (ms) => jumps.push(ms));
    openMenu("UP TO..");
    const entries = screen.getAllByRole("menuitem").map((e) => e.textContent);
    expect(entries[0]).toBe("20 mins Back");
    expect(entries.at(-1)).toBe("Now (Live)");
    expect(screen.getAllByRole("separator")).toHaveLength(4);
    choose("2 Days Back");
    off();
    expect(jumps).toEqual([172_800_000]);
  });
});
