import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { setTransport } from "../../../ui/src/host";
import { APP_INFO_DEFAULTS, APP_INFO_STORAGE_KEY, useAppInfoStore } from "../../../ui/src/frame/appInfoStore";
import { WELL_DEFAULTS, useWellStore } from "../../../ui/src/frame/wellStore";
import { ALARM_DEFAULTS, useAlarmStore } from "../../../ui/src/alarms/alarmStore";
import {
  CHART_CONFIG_DEFAULTS,
  SCREEN_ROLES,
  useChartConfigStore,
} from "../../../ui/src/charts/chartConfigStore";
import { LIVE_VALUES_DEFAULTS, useLiveValuesStore } from "../../../ui/src/history/liveValuesStore";
import { CLIENT_ID_PATTERN } from "../../../ui/src/frame/welcomeRules";
import Welcome from "../../../ui/src/frame/Welcome";
import { FakeTransport } from "../fakeTransport";
import { answer, frames, only, refuse } from "./screenHost";

let host: FakeTransport;
let spoken: { text: string; voice: string }[];

beforeEach(() => {
  localStorage.clear();
  useAppInfoStore.setState({ ...APP_INFO_DEFAULTS });
  useWellStore.setState({ ...WELL_DEFAULTS });
  useAlarmStore.setState({ ...ALARM_DEFAULTS, selectedVoice: "Zira" });
  useChartConfigStore.setState({ ...CHART_CONFIG_DEFAULTS });
  useLiveValuesStore.setState({ ...LIVE_VALUES_DEFAULTS });
  host = new FakeTransport("browser", "welcome");
  setTransport(host);
  spoken = [];
  class Utterance {
    voice: { name: string } | null = null;
    constructor(readonly text: string) {}
  }
  vi.stubGlobal("SpeechSynthesisUtterance", Utterance);
  vi.stubGlobal("speechSynthesis", {
    getVoices: () => [{ name: "David" }, { name: "Zira" }],
    speak: (u: Utterance) => spoken.push({ text: u.text, voice: u.voice?.name ?? "" }),
    addEventListener: () => {},
  });
});

afterEach(() => {
  cleanup();
  // Dialogs drawn in the page live outside the rendered tree.
  for (const overlay of document.querySelectorAll(".host-dialog-overlay")) overlay.remove();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const app = () => useAppInfoStore.getState();
const storedApp = () => JSON.parse(localStorage.getItem(APP_INFO_STORAGE_KEY) ?? "{}").state;
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const type = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe("welcome on opening", () => {
  it("asks the well info service, makes a client id, fills the roles and greets, once", () => {
    useAppInfoStore.getState().setLoggerIP("10.1.2.3");
    render(
      <StrictMode>
        <Welcome />
      </StrictMode>,
    );
    expect(only(host, "http.request")).toMatchObject({
      url: "https://10.1.2.3:5001/getwellinfo",
      method: "GET",
    });
    expect(storedApp().unique_client_identifier).toMatch(CLIENT_ID_PATTERN);
    for (const role of SCREEN_ROLES) expect(useChartConfigStore.getState()[role.field]).toHaveLength(1);
    expect(spoken).toEqual([{ text: "Please login as a valid rig personnel.", voice: "Zira" }]);
  });

  it("asks nothing when the stored logger address is no plain host", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    useAppInfoStore.getState().setLoggerIP("10.1.2.3/admin?");
    render(<Welcome />);
    expect(frames(host, "http.request")).toEqual([]);
  });

  it("keeps a client id already made", () => {
    useAppInfoStore.getState().setUniqueClientIdentifier("farnook_0badcafe");
    render(<Welcome />);
    expect(app().unique_client_identifier).toBe("farnook_0badcafe");
  });

  it("greets in no other voice than the stored one", () => {
    useAlarmStore.setState({
      selectedVoice: "Microsoft David - English (United States)",
    });
    render(<Welcome />);
    expect(spoken).toEqual([]);
  });

  it.each([
    [
      "a well named",
      {
        status: 200,
        headers: {},
        body: '{"success":true,"data":{"well_id":"W-9"}}',
      },
      "W-9",
    ],
    [
      "no success",
      {
        status: 200,
        headers: {},
        body: '{"success":false,"data":{"well_id":"W-9"}}',
      },
      "demo",
    ],
    ["an error page", { status: 502, headers: {}, body: "Bad Gateway" }, "demo"],
    ["no answer at all", null, "demo"],
  ])("well info with %s leaves well_id %j", async (_, reply, wellId) => {
    render(<Welcome />);
    const ask = only(host, "http.request");
    if (reply) await answer(host, ask, reply);
    else await refuse(host, ask, "http.request failed: Connection refused");
    expect(useWellStore.getState().well_id).toBe(wellId);
  });

  it("restores the screen configuration of the stored personnel", () => {
    const saved = { activeROP: "average_rop", zoomFactor: 1.1 };
    useChartConfigStore.getState().setDriller1ScreenConfigObject(saved);
    useWellStore.getState().setSelectedPersonnel("Driller 1");
    render(<Welcome />);
    expect(useChartConfigStore.getState().current_screen_name).toBe("driller1");
    expect(useLiveValuesStore.getState().active_rop_selector).toBe("average_rop");
    expect(app().zoom_factor).toBe(1.1);
  });
});

describe("network selector", () => {
  it("shows the first entry without touching the stored network, then stores the choice", () => {
    render(<Welcome />);
    const list = screen.getByLabelText<HTMLSelectElement>("Tx.Network:");
    expect(list.selectedOptions[0].textContent).toBe("Sembrin Data Center");
    expect(storedApp()).toMatchObject({
      transmit_network: "",
      selected_network: "Ably",
    });
    fireEvent.change(list, { target: { value: "Mosquitto" } });
    expect(storedApp()).toMatchObject({
      transmit_network: "Mosquitto",
      selected_network: "MQTT",
    });
    expect(list.selectedOptions[0].textContent).toBe("TestNet #2");
  });
});

describe("identity", () => {
  beforeEach(() => {
    const s = app();
    s.setFullName("Ada");
    s.setEmailAddress("ada@rig.com");
    s.setTransID("TX-1");
  });

  it("saves what was typed; empty inputs keep the stored values without a prompt", () => {
    render(<Welcome />);
    spoken.length = 0;
    click("Edit Config");
    expect(screen.getByLabelText<HTMLInputElement>("Email Address*").placeholder).toBe("ada@rig.com");
    type("Rig Transmission ID*", "Tx-2");
    click("Save Configuration");
    expect(storedApp()).toMatchObject({
      full_name: "Ada",
      email_address: "ada@rig.com",
      transmission_id: "Tx-2",
    });
    expect(spoken).toEqual([]);
    expect(screen.queryByRole("button", { name: "Save Configuration" })).toBeNull();
    expect(screen.getByText("Tx-2")).toBeTruthy();
  });

  it("stores nothing for an address without a dot after @, and keeps the form as typed", () => {
    render(<Welcome />);
    click("Edit Config");
    type("Your name", "Bo");
    type("Email Address*", "bo@rig");
    click("Save Configuration");
    expect(storedApp()).toMatchObject({
      full_name: "Ada",
      email_address: "ada@rig.com",
    });
    expect(screen.getByLabelText<HTMLInputElement>("Email Address*").value).toBe("bo@rig");
    expect(screen.getByLabelText<HTMLInputElement>("Your name").value).toBe("Bo");
  });

  it("Back leaves without saving", () => {
    render(<Welcome />);
    click("Edit Config");
    type("Email Address*", "bo@rig.com");
    click("Back");
    expect(storedApp().email_address).toBe("ada@rig.com");
    expect(screen.getByText("ada@rig.com")).toBeTruthy();
  });

  it("asks aloud for what is missing", () => {
    useAppInfoStore.setState({ email_address: "", transmission_id: "" });
    render(<Welcome />);
    spoken.length = 0;
    click("Edit Config");
    click("Save Configuration");
    expect(spoken.map((s) => s.text)).toEqual([
      "Please provide an email address",
      "Please enter the Rig Transmission ID",
    ]);
  });
});

describe("monitor live rig activities", () => {
  it("opens one dashboard, then maximizes and drags it and closes welcome", async () => {
    app().setCurrentView("compact");
    render(<Welcome />);
    click("Monitor Live Rig Activities");
    click("Monitor Live Rig Activities");
    expect(storedApp().currentView).toBe("full");
    const size = { width: window.screen.width, height: window.screen.height };
    const create = only(host, "window.create", { label: "dashboard" });
    expect(create.options).toEqual({
      url: "./../index.html",
      title: "Korvane® Farnook",
      ...size,
      decorations: false,
      center: true,
      resizable: true,
      focus: true,
    });
    only(host, "window.op", {
      label: "dashboard",
      action: "setSize",
      value: size,
    });
    await answer(host, create, null);
    only(host, "window.op", { label: "dashboard", action: "maximize" });
    expect(
      frames(host, "window.op", {
        label: "dashboard",
        action: "startDragging",
      }),
    ).toHaveLength(2);
    expect(only(host, "window.op", { action: "close" })).not.toHaveProperty("label");
  });

  it("logs a dashboard that cannot be made and stays", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<Welcome />);
    click("Monitor Live Rig Activities");
    await refuse(host, only(host, "window.create"), "window dashboard is already open");
    expect(error.mock.calls.map((c) => String(c[0]))).toContain(
      "An error occurred: window dashboard is already open",
    );
    expect(frames(host, "window.op", { action: "close" })).toEqual([]);
  });
});

describe("clear data", () => {
  const status = () => screen.getByRole("status").textContent;

  async function confirmWith(button: string) {
    await act(async () => click("Clear Data"));
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.textContent).toContain("Clear Playback Data?");
    expect(dialog.textContent).toContain("Clear Data?");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: button })));
  }

  it("Cancel starts nothing", async () => {
    render(<Welcome />);
    await confirmWith("Cancel");
    expect(frames(host, "worker.start")).toEqual([]);
    expect(status()).toBe("You're online!");
  });

  it("Clear runs the clearing worker and reports when it is done", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    render(<Welcome />);
    await confirmWith("Clear");
    expect(status()).toBe("You're offline! Clearing data...please wait");
    await answer(host, only(host, "worker.start", { kind: "clear_data" }), 7);
    expect(only(host, "worker.post", { worker: 7 }).data).toEqual({
      clear: true,
    });
    await act(async () => host.event("worker.message", { worker: 7, data: "Done!" }));
    only(host, "worker.terminate", { worker: 7 });
    expect(log).toHaveBeenCalledWith("Cache cleared successfully!");
    expect(status()).toBe("You're online!");
    const done = screen.getByRole("dialog");
    expect(done.textContent).toContain("Data cleared successfully!");
    expect(done.textContent).toContain("Korvane®");
  });

  it("a worker that cannot start ends the busy state without claiming success", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<Welcome />);
    await confirmWith("Clear");
    await refuse(host, only(host, "worker.start"), "unknown worker kind: clear_data");
    expect(status()).toBe("You're online!");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(String(error.mock.calls.at(-1)?.[0])).toContain("unknown worker kind: clear_data");
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Clear Data" }).disabled).toBe(false);
  });
});

it("follows the online and offline events", () => {
  render(<Welcome />);
  act(() => void window.dispatchEvent(new Event("offline")));
  expect(screen.getByRole("status").textContent).toBe("You're offline!");
  act(() => void window.dispatchEvent(new Event("online")));
  expect(screen.getByRole("status").textContent).toBe("You're online!");
});
