import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { closeAllEndpoints, firstEndpoint, setTransport } from "../../../../ui/src/host";
import {
  LIVE_STATUS_INITIAL,
  attachLiveStatus,
  useLiveStatusStore,
} from "../../../../ui/src/dashboard/liveStatusStore";
import {
  BlockPositionGauge,
  CloudStatus,
  DrillingIndicators,
  HeaderReadouts,
  ReadoutStrip,
  Toaster,
  TopBarTimes,
  UpdatedTime,
} from "../../../../ui/src/dashboard/header";
import { toastStore } from "../../../../ui/src/dashboard/header/toastStore";
import { CLOUD_DOWNLOAD_INITIAL, cloudDownloadStore } from "../../../../ui/src/history/cloudDownloads";
import { useLiveValuesStore } from "../../../../ui/src/history/liveValuesStore";
import { useColorBoxStore } from "../../../../ui/src/readouts/colorBoxStore";
import { useAppInfoStore } from "../../../../ui/src/frame/appInfoStore";
import { useChartConfigStore } from "../../../../ui/src/charts/chartConfigStore";
import { windowFeedDispatcher } from "../../../../ui/src/feed/windowFeed";
import { DISCONNECTED_NOTICE } from "../../../../ui/src/dashboard/liveStatus";
import { FakeTransport } from "../../fakeTransport";
import { flushBus } from "../../flushBus";
import { RECORD } from "./harness";

const readout = (name: string) => document.querySelector(`[data-readout="${name}"]`);
const text = (name: string) => readout(name)?.textContent;

// Bus delivery is asynchronous: wait until it has reached the screens.
const settle = () => act(() => flushBus());

function Dashboard() {
  return (
    <>
      <CloudStatus />
      <TopBarTimes />
      <HeaderReadouts />
      <ReadoutStrip />
      <UpdatedTime />
      <DrillingIndicators />
      <BlockPositionGauge />
      <Toaster />
    </>
  );
}

let detach: () => void = () => {};

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  setTransport(new FakeTransport());
  useLiveStatusStore.setState({ ...LIVE_STATUS_INITIAL, labels: {} });
  cloudDownloadStore.setState({ ...CLOUD_DOWNLOAD_INITIAL });
  toastStore.setState({ toasts: [] });
  useAppInfoStore.setState({ cloudPlaybackAvailable: false, block_position_max_cal: 120 });
  useLiveValuesStore.setState({ current_unit: "English", total_gas_selector: "total_gas_sensor_1" });
  useChartConfigStore.setState({ total_gas_unit: "percentage" });
  windowFeedDispatcher().state.setState({ connected: false, accountBlocked: false });
});
afterEach(() => {
  detach();
  cleanup();
  closeAllEndpoints();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const postRecord = (record: Record<string, unknown>) =>
  firstEndpoint("dashboard_channel").postMessage({
    data: { action: "well_data", data: record },
    action: "well_data",
  });

describe("the live header with the window's own wiring", () => {
  it("starts from zeros, N/A and 65 %", () => {
    render(<Dashboard />);
    expect(text("measured_depth")).toBe("0");
    expect(text("updated")).toBe("N/A");
    expect(readout("block_position_gauge")?.getAttribute("data-percentage")).toBe("65");
    expect(text("on_bottom")).toBe("Off Bottom");
    expect(text("cloud_data")).toBe("CloudData");
    expect(readout("cloud_data")?.getAttribute("title")).toBe("Cloud Storage is disabled");
    expect(readout("downloading")).toBeNull();
    expect(readout("account_blocked")).toBeNull();
  });

  it("shows a record posted by the dispatcher on dashboard_channel", async () => {
    detach = attachLiveStatus();
    render(<Dashboard />);
    postRecord({
      ...RECORD,
      enableCloudStorage: false,
      rotary_rpm: 0,
      weight_on_bit: 12,
      hook_load: "212.4",
    });
    await settle();
    expect(text("measured_depth")).toBe("1234.57");
    expect(text("vertical_depth")).toBe("1200");
    expect(text("sample_depth")).toBe("1100.01");
    expect(text("total_gas")).toBe("12.3");
    expect(text("rig_activity")).toBe("Condition and/or Circulate Mud");
    expect(text("on_bottom")).toBe("On Bottom");
    expect(readout("on_bottom")?.getAttribute("title")).toBe("Drill Bit is On-Bottom");
    expect(text("sliding")).toBe("Sliding (ON)");
    expect(text("rotation")).toBe("Rotate (OFF)");
    expect(text("circulation")).toBe("Circulate (ON)");
    expect(text("on_bottom_time")).toBe("12.5");
    expect(text("off_bottom_time")).toBe("3.25");
    expect(text("drilled_time")).toBe("12.5");
    expect(text("sample_time")).toBe("42");
    expect(text("block_thumb")).toBe("60");
    expect(readout("block_position_gauge")?.getAttribute("data-percentage")).toBe("50");
    expect(text("hook_load")).toBe("212.4");
    expect(text("updated")).toBe("0 seconds ago");
    // labels with units
    expect(screen.getByText("HoleDepth (ft)")).toBeTruthy();
    expect(screen.getByText("Total_Gas_1 (units)")).toBeTruthy();
    // the ◉ of active pits 1 and 2 on the pit boxes
    expect(document.querySelector('[data-active-pit="pit_1_volume"]')).not.toBeNull();
    expect(document.querySelector('[data-active-pit="pit_2_volume"]')).not.toBeNull();
    expect(document.querySelector('[data-active-pit="pit_3_volume"]')).toBeNull();
  });

  it("converts every header and strip readout in Metric, and leaves the absent-reading marker alone", async () => {
    detach = attachLiveStatus();
    render(<Dashboard />);
    postRecord({ ...RECORD, enableCloudStorage: false, measured_depth: 10000, bit_depth: -999.25 });
    await settle();
    act(() =>
      useLiveValuesStore.setState({
        current_unit: "Metric",
        hook_load: "212.4",
        total_pit_volume: 921.9,
        weight_on_bit: 25,
        block_position: 50,
      }),
    );
    const box = (name: string) => document.querySelector(`[data-box="${name}"]`)?.textContent;
    expect(text("measured_depth")).toBe("3048");
    expect(text("bit_depth")).toBe("-999.25");
    expect(text("block_position")).toBe("15.24");
    expect(screen.getByText("HoleDepth (m)")).toBeTruthy();
    expect(box("hook_load")).toMatch(/94\.48 kdn$/);
    expect(box("total_pit_volume")).toMatch(/146\.57 m³$/);
    expect(box("weight_on_bit")).toMatch(/11\.12 kdn$/);
  });

  it("the total gas menu switches to sensor 2, shown unrounded as -999.25", async () => {
    detach = attachLiveStatus();
    render(<Dashboard />);
    postRecord({ ...RECORD, enableCloudStorage: false });
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "total_gas menu" }));
    fireEvent.click(screen.getByRole("menuitemradio", { name: "Total Gas Sensor 2" }));
    expect(useLiveValuesStore.getState().total_gas_selector).toBe("total_gas_sensor_2");
    expect(text("total_gas")).toBe("-999.25");
    expect(screen.getByText("Total_Gas_2 (units)")).toBeTruthy();
  });

  it("a right click opens the colour picker; a swatch stores the colour and closes it", () => {
    render(<HeaderReadouts />);
    fireEvent.contextMenu(readout("bit_depth") as Element);
    const picker = screen.getByRole("dialog", { name: "Colour" });
    expect(picker.querySelectorAll("button")).toHaveLength(36);
    fireEvent.click(screen.getByRole("button", { name: "#16A5A5" }));
    expect(useColorBoxStore.getState().bitDepthColorBox).toBe("#16A5A5");
    expect(screen.queryByRole("dialog", { name: "Colour" })).toBeNull();
  });

  it("a strip menu stores the choice; the box then shows that field", () => {
    useLiveValuesStore.setState({ active_rop_selector: "instant_rop", average_rop: 77 } as never);
    render(<ReadoutStrip />);
    fireEvent.click(screen.getByRole("button", { name: "active_rop_selector menu" }));
    fireEvent.click(screen.getByRole("menuitemradio", { name: "Average ROP" }));
    expect(useLiveValuesStore.getState().active_rop_selector).toBe("average_rop");
    expect(text("active_rop_selector")).toBe("77");
    expect(screen.getByText("Avg_ROP:")).toBeTruthy();
  });

  it("alias_change relabels a box at once", async () => {
    detach = attachLiveStatus();
    render(<Dashboard />);
    firstEndpoint("alias_comms_channel").postMessage({
      action: "alias_change",
      parameter: "hole_depth",
      new_name: "MD",
    });
    await settle();
    expect(screen.getByText("MD (ft)")).toBeTruthy();
  });

  it("cloud playback: badge, download start and the Downloading box from download_progress", async () => {
    detach = attachLiveStatus();
    render(<Dashboard />);
    postRecord({ ...RECORD, enableCloudStorage: true });
    await settle();
    expect(readout("cloud_data")?.getAttribute("title")).toBe("Cloud Storage is enabled");
    firstEndpoint("download_playback").postMessage({
      action: "download_progress",
      fetch_count: 3,
      call_api_server: true,
      max_fetch_count: 48,
      percentage_completed: 6.25,
    });
    await settle();
    expect(text("downloading")).toBe("Downloading...3 of 48");
    expect(document.querySelector('[data-state="cloud"]')).not.toBeNull();
    firstEndpoint("download_playback").postMessage({ action: "self_close" });
    await settle();
    expect(readout("downloading")).toBeNull();
  });

  it("the account blocked box follows the dispatcher", () => {
    render(<CloudStatus />);
    act(() => windowFeedDispatcher().state.setState({ accountBlocked: true }));
    expect(text("account_blocked")).toBe("Account is blocked");
  });

  it("a logger disconnect marks the feed disconnected and shows the notice for 3 s", async () => {
    detach = attachLiveStatus();
    windowFeedDispatcher().setConnected(true);
    render(<Dashboard />);
    firstEndpoint("dashboard_channel").postMessage({
      data: { action: "wits_disconnected" },
      action: "wits_disconnected",
    });
    await settle();
    expect(windowFeedDispatcher().state.getState().connected).toBe(false);
    expect(screen.getByRole("alert").textContent).toContain(DISCONNECTED_NOTICE);
    firstEndpoint("dashboard_channel").postMessage({
      data: { action: "wits_connected" },
      action: "wits_connected",
    });
    await settle();
    expect(windowFeedDispatcher().state.getState().connected).toBe(true);
  });
});

describe("notices", () => {
  it("newest at the top, gone after 3,000 ms, paused while hovered, closed by the icon", async () => {
    vi.useFakeTimers();
    const { showToast } = await import("../../../../ui/src/dashboard/header/toastStore");
    render(<Toaster />);
    act(() => {
      showToast({ text: "first", variant: "danger" });
    });
    act(() => {
      vi.advanceTimersByTime(1_000);
      showToast({ text: "second", variant: "danger" });
    });
    expect(screen.getAllByRole("alert").map((a) => a.textContent?.replace("×", ""))).toEqual([
      "second",
      "first",
    ]);
    act(() => vi.advanceTimersByTime(2_000));
    expect(screen.getAllByRole("alert").map((a) => a.textContent?.replace("×", ""))).toEqual(["second"]);
    // hover pauses
    fireEvent.mouseEnter(screen.getByRole("alert"));
    act(() => vi.advanceTimersByTime(10_000));
    expect(screen.getAllByRole("alert")).toHaveLength(1);
    fireEvent.mouseLeave(screen.getByRole("alert"));
    // it had 1,000 ms left when the pointer came
    act(() => vi.advanceTimersByTime(999));
    expect(screen.getAllByRole("alert")).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole("alert")).toBeNull();
    act(() => {
      showToast({ text: "third" });
    });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("updated words advance with the clock", () => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
    render(<UpdatedTime />);
    act(() => useLiveStatusStore.setState({ lastUpdate: 1_000_000 }));
    expect(text("updated")).toBe("0 seconds ago");
    // each redraw schedules the next, so the clock goes on in steps
    const advance = (ms: number) => {
      for (let t = 0; t < ms; t += 1_000) act(() => vi.advanceTimersByTime(1_000));
    };
    advance(5_000);
    expect(text("updated")).toBe("5 seconds ago");
    advance(115_000);
    expect(text("updated")).toBe("2 minutes ago");
    expect(readout("updated")?.parentElement?.getAttribute("title")).toBe("Updated Time");
  });
});
