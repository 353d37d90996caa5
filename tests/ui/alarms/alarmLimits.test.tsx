import { flushBus } from "../flushBus";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { setTransport } from "../../../ui/src/host";
import { ALARM_DEFAULTS, useAlarmStore } from "../../../ui/src/alarms/alarmStore";
import { KICK_DEFAULTS, useKickSettingsStore } from "../../../ui/src/alarms/kickSettingsStore";
import AlarmLimits from "../../../ui/src/alarms/AlarmLimits";
import { FakeTransport } from "../fakeTransport";
import { frames } from "../screens/screenHost";

let host: FakeTransport;

beforeEach(() => {
  localStorage.clear();
  useAlarmStore.setState({ ...ALARM_DEFAULTS });
  useKickSettingsStore.setState({ ...KICK_DEFAULTS });
  host = new FakeTransport("browser", "alarmlimits");
  setTransport(host);
});

afterEach(() => cleanup());

function row(parameter: string) {
  return within(document.querySelector(`tr[data-parameter=${parameter}]`) as HTMLElement);
}

function type(field: HTMLElement, text: string) {
  fireEvent.change(field, { target: { value: text } });
  fireEvent.keyDown(field, { key: "Enter" });
}

describe("the Alarm limits window", () => {
  it("lists every parameter, finds one by alias or name, and says when none matches", async () => {
    render(<AlarmLimits />);
    expect(document.querySelectorAll("tbody tr")).toHaveLength(128);
    fireEvent.change(screen.getByLabelText("Search parameters"), { target: { value: "hook load" } });
    expect([...document.querySelectorAll("tbody tr")].map((r) => r.getAttribute("data-parameter"))).toEqual([
      "hook_load",
    ]);
    fireEvent.change(screen.getByLabelText("Search parameters"), { target: { value: "zzz" } });
    expect(screen.getByText('No parameter matches "zzz".')).toBeTruthy();
  });

  it("stores a good limit, tells the dashboard, and refuses bad input keeping the old limit", async () => {
    render(<AlarmLimits />);
    const high = row("hook_load").getByLabelText(/high$/);
    type(high, "400");
    expect(useAlarmStore.getState().hook_load_max_alarm).toBe(400);
    expect(JSON.parse(localStorage.getItem("alarm-min-max-storage")!).state.hook_load_max_alarm).toBe(400);
    await flushBus(); // posts reach the process once the task that made them is done
    expect(frames(host, "bus.post").some((f) => JSON.stringify(f).includes("alarm_settings_changed"))).toBe(
      true,
    );

    const low = row("hook_load").getByLabelText(/low$/);
    for (const [text, error] of [
      ["abc", "Enter a number"],
      ["450", "Low must be below high"],
    ]) {
      type(low, text);
      expect(row("hook_load").getByRole("alert").textContent).toBe(error);
      expect(useAlarmStore.getState().hook_load_min_alarm).toBe(ALARM_DEFAULTS.hook_load_min_alarm);
      expect((low as HTMLInputElement).value).toBe("");
    }
    type(low, "100");
    expect(row("hook_load").queryByRole("alert")).toBeNull();
    expect(useAlarmStore.getState().hook_load_min_alarm).toBe(100);
  });

  it("switches a parameter's alarm and edits the kick thresholds", () => {
    render(<AlarmLimits />);
    fireEvent.click(row("hook_load").getByRole("checkbox"));
    expect(useAlarmStore.getState().hook_load_enabled).toBe(false);
    const gain = screen.getByLabelText("Active pit gain");
    type(gain, "-3");
    expect(screen.getByText("Enter a number of 0 or more")).toBeTruthy();
    type(gain, "15");
    expect(useKickSettingsStore.getState().kick_pit_gain).toBe(15);
  });
});
