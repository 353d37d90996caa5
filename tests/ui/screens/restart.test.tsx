import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { FakeTransport } from "../fakeTransport";
import { answer, frames, only, refuse } from "./screenHost";

let host: FakeTransport;

// Fresh modules for each test (decoil counts from when its code loaded; a reload in progress is remembered),
// with the fake process installed in the host module they use.
async function fresh(label: string) {
  vi.resetModules();
  const { setTransport } = await import("../../../ui/src/host");
  setTransport((host = new FakeTransport("browser", label)));
  return {
    Decoil: (await import("../../../ui/src/frame/Decoil")).default,
    reloadDashboard: (await import("../../../ui/src/frame/restart")).reloadDashboard,
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const screenSize = () => ({
  width: window.screen.width,
  height: window.screen.height,
});

describe("decoil window", () => {
  it("opens one fresh dashboard after 3 s, then closes itself 5 s after it loaded", async () => {
    const { Decoil } = await fresh("decoil");
    render(
      <StrictMode>
        <Decoil />
      </StrictMode>,
    );
    expect(screen.getByText("Please wait...optimizing")).toBeTruthy();
    act(() => vi.advanceTimersByTime(2999));
    expect(frames(host, "window.create")).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    const create = only(host, "window.create", { label: "dashboard" });
    expect(create.options).toEqual({
      url: "./../index.html",
      title: "Korvane DashBoard",
      ...screenSize(),
      decorations: false,
      center: true,
      resizable: true,
      focus: true,
    });
    // Asked right away, before the window reports that it exists.
    only(host, "window.op", { label: "dashboard", action: "startDragging" });
    only(host, "window.op", {
      label: "dashboard",
      action: "setSize",
      value: screenSize(),
    });

    await answer(host, create, null);
    only(host, "window.op", { label: "dashboard", action: "maximize" });
    expect(
      frames(host, "window.op", {
        label: "dashboard",
        action: "startDragging",
      }),
    ).toHaveLength(2);

    act(() => vi.advanceTimersByTime(1999));
    expect(frames(host, "window.op", { action: "close" })).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    expect(only(host, "window.op", { action: "close" })).not.toHaveProperty("label");
  });

  it("a dashboard that cannot be made is logged, and decoil still closes", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { Decoil } = await fresh("decoil");
    render(<Decoil />);
    act(() => vi.advanceTimersByTime(3000));
    await refuse(host, only(host, "window.create"), "no display");
    expect(error.mock.calls.map((c) => String(c[0]))).toContain("An error occurred: no display");
    expect(frames(host, "window.op", { action: "maximize" })).toEqual([]);
    await act(async () => vi.advanceTimersByTime(2000));
    only(host, "window.op", { action: "close" });
  });
});

describe("dashboard reload", () => {
  it("opens hidden decoil, then closes the dashboard 2 s later", async () => {
    const { reloadDashboard } = await fresh("dashboard");
    reloadDashboard();
    reloadDashboard();
    const create = only(host, "window.create", { label: "decoil" });
    expect(create.options).toEqual({
      url: "./../index.html",
      title: "Decoil",
      width: 200,
      height: 100,
      decorations: false,
      center: true,
      visible: false,
    });
    await answer(host, create, null);
    act(() => vi.advanceTimersByTime(1999));
    expect(frames(host, "window.op")).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(only(host, "window.op", { action: "close" })).not.toHaveProperty("label");
  });

  it("keeps the dashboard when decoil cannot be opened, so the program does not end", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { reloadDashboard } = await fresh("dashboard");
    reloadDashboard();
    await refuse(host, only(host, "window.create"), "window decoil is already open");
    act(() => vi.advanceTimersByTime(10000));
    expect(frames(host, "window.op")).toEqual([]);
    expect(String(error.mock.calls[0][0])).toContain("already open");
    // A later reload may try again.
    reloadDashboard();
    expect(frames(host, "window.create")).toHaveLength(2);
  });
});
