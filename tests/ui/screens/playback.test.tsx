import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { setTransport } from "../../../ui/src/host";
import { APP_INFO_DEFAULTS, APP_INFO_STORAGE_KEY, useAppInfoStore } from "../../../ui/src/frame/appInfoStore";
import { useLiveValuesStore } from "../../../ui/src/history/liveValuesStore";
import PlaybackAvailable from "../../../ui/src/history/PlaybackAvailable";
import CloudPlaybackLearnMore from "../../../ui/src/history/CloudPlaybackLearnMore";
import { FakeTransport } from "../fakeTransport";
import { answer, frames, only, refuse } from "./screenHost";

let host: FakeTransport;

beforeEach(() => {
  localStorage.clear();
  useAppInfoStore.setState({ ...APP_INFO_DEFAULTS });
  host = new FakeTransport("browser", "playbackavailable");
  setTransport(host);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const storedApp = () => JSON.parse(localStorage.getItem(APP_INFO_STORAGE_KEY) ?? "{}").state;

describe("playback availability screen", () => {
  it("clears the live plot data when it opens", () => {
    const reset = vi.spyOn(useLiveValuesStore.getState(), "resetPlotData").mockImplementation(() => {});
    render(<PlaybackAvailable />);
    expect(reset).toHaveBeenCalled();
  });

  it("stores the chosen duration as a number and shows it", () => {
    render(<PlaybackAvailable />);
    const list = screen.getByLabelText<HTMLSelectElement>(/Cloud playback duration/);
    expect(list.selectedOptions[0].textContent).toBe("24 hours ago");
    expect(storedApp().availablePlaybackDataDuration).toBe(48);

    list.focus();
    fireEvent.change(list, { target: { value: "1008" } });
    expect(storedApp().availablePlaybackDataDuration).toBe(1008);
    expect(list.selectedOptions[0].textContent).toBe("1 weeks");
    expect(document.activeElement).not.toBe(list);
  });

  it("binds the add-on box to addOnPresent", () => {
    render(<PlaybackAvailable />);
    const box = screen.getByRole<HTMLInputElement>("checkbox");
    expect(box.checked).toBe(false);
    fireEvent.click(box);
    expect(storedApp().addOnPresent).toBe(true);
    expect(box.checked).toBe(true);
  });

  it("without the add-on: opens welcome, starts nothing, closes itself once welcome exists", async () => {
    render(
      <StrictMode>
        <PlaybackAvailable />
      </StrictMode>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Save & Continue" }));
    fireEvent.click(screen.getByRole("button", { name: "Save & Continue" }));
    expect(frames(host, "command")).toEqual([]);
    const create = only(host, "window.create", { label: "welcome" });
    expect(create.options).toEqual({
      url: "./../index.html",
      title: "Welcome",
      width: 600,
      height: 470,
      maximized: false,
      maximizable: true,
      minimizable: true,
      resizable: false,
      center: true,
    });
    expect(frames(host, "window.op")).toEqual([]);
    await answer(host, create, null);
    const close = only(host, "window.op", { action: "close" });
    expect(close).not.toHaveProperty("label");
  });

  it("with the add-on: starts the data service and goes on even when that fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    useAppInfoStore.getState().setAddOnPresent(true);
    render(<PlaybackAvailable />);
    fireEvent.click(screen.getByRole("button", { name: "Save & Continue" }));
    // The program and its arguments come from the installation's settings, not from the page.
    const start = only(host, "command", { name: "start_addon" });
    expect(start.args).toEqual({});
    const create = only(host, "window.create", { label: "welcome" });
    await refuse(host, start, "Failed to execute the Dedov Eraz Odadera: No such file or directory");
    expect(String(error.mock.calls[0][0])).toContain("No such file or directory");
    await answer(host, create, null);
    only(host, "window.op", { action: "close" });
  });

  it.each([
    ["set up", { program: "/opt/addon/cloudstorage" }, "Add-on program: /opt/addon/cloudstorage"],
    [
      "not set up",
      null,
      "no cloud storage add-on is set up: name its program in the [addon] table of /etc/feed.toml",
    ],
  ])(
    "says while the box is ticked where the add-on is, or that none is set up (%s)",
    async (_, found, text) => {
      render(<PlaybackAvailable />);
      expect(screen.queryByRole("status")).toBeNull();
      fireEvent.click(screen.getByRole("checkbox"));
      const ask = only(host, "command", { name: "addon_program" });
      if (found) await answer(host, ask, found);
      else await refuse(host, ask, text);
      expect(screen.getByRole("status").textContent).toBe(text);
      fireEvent.click(screen.getByRole("checkbox"));
      expect(screen.queryByRole("status")).toBeNull();
    },
  );

  it("Learn more opens the explanation window", () => {
    render(<PlaybackAvailable />);
    fireEvent.click(screen.getByText("Learn more"));
    expect(only(host, "window.create", { label: "cloudplaybacklearnmore" }).options).toEqual({
      url: "./../index.html",
      title: "Learn about Cloud Storage and Playback",
      width: 600,
      height: 350,
      maximized: false,
      maximizable: true,
      minimizable: true,
      decorations: false,
      resizable: false,
      center: true,
    });
  });
});

describe("explanation window", () => {
  it("drags from anywhere and closes with its button", () => {
    setTransport((host = new FakeTransport("browser", "cloudplaybacklearnmore")));
    render(<CloudPlaybackLearnMore />);
    expect(screen.getByRole("heading").textContent).toBe("About Cloud Storage & Playback");
    expect(screen.getByRole("main").hasAttribute("data-drag-region")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(only(host, "window.op", { action: "close" })).not.toHaveProperty("label");
  });
});
