// The readouts inside the whole dashboard, fed as the feed worker feeds it: records as envelope text, the
// logger's configuration message, label changes on the bus; and the about box.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { closeAllEndpoints, firstEndpoint, setTransport } from "../../../ui/src/host";
import { APP_INFO_DEFAULTS, useAppInfoStore } from "../../../ui/src/frame/appInfoStore";
import { CHART_CONFIG_DEFAULTS, useChartConfigStore } from "../../../ui/src/charts/chartConfigStore";
import { LIVE_VALUES_DEFAULTS, useLiveValuesStore } from "../../../ui/src/history/liveValuesStore";
import { WELL_DEFAULTS, useWellStore } from "../../../ui/src/frame/wellStore";
import { ALIAS_STORE_DEFAULTS, useAliasStore } from "../../../ui/src/readouts/aliasStore";
import { COLOR_BOX_DEFAULTS, useColorBoxStore } from "../../../ui/src/readouts/colorBoxStore";
import { GAUGE_DEFAULTS, useGaugeStore } from "../../../ui/src/readouts/gaugeStore";
import { PIT_DEFAULTS, usePitStore } from "../../../ui/src/readouts/pitStore";
import { unitTable } from "../../../ui/src/charts/units";
import { windowFeedDispatcher } from "../../../ui/src/feed/windowFeed";
import { LIVE_STATUS_INITIAL, useLiveStatusStore } from "../../../ui/src/dashboard/liveStatusStore";
import Dashboard from "../../../ui/src/dashboard/Dashboard";
import CustomAbout from "../../../ui/src/frame/CustomAbout";
import { FakeTransport } from "../fakeTransport";
import { answer, frames, only } from "../screens/screenHost";

let host: FakeTransport;
const FEED_WORKER = 3;

beforeEach(() => {
  localStorage.clear();
  useAppInfoStore.setState({
    ...APP_INFO_DEFAULTS,
    transmit_network: "Eclipse",
    selected_network: "MQTT",
    showParamPanel: true,
  });
  useChartConfigStore.setState({ ...CHART_CONFIG_DEFAULTS });
  useLiveValuesStore.setState({ ...LIVE_VALUES_DEFAULTS });
  useWellStore.setState({ ...WELL_DEFAULTS });
  useAliasStore.setState({ ...ALIAS_STORE_DEFAULTS });
  useColorBoxStore.setState({ ...COLOR_BOX_DEFAULTS });
  useGaugeStore.setState({ ...GAUGE_DEFAULTS });
  usePitStore.setState({ ...PIT_DEFAULTS });
  useLiveStatusStore.setState({ ...LIVE_STATUS_INITIAL, labels: {} });
  host = new FakeTransport("browser", "dashboard");
  setTransport(host);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.stubGlobal("speechSynthesis", {
    getVoices: () => [],
    addEventListener: () => {},
    removeEventListener: () => {},
  });
  vi.spyOn(HTMLMediaElement.prototype, "play").mockRejectedValue(new Error("no audio here"));
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  windowFeedDispatcher().stop();
  closeAllEndpoints();
  unitTable.applyUnitsUpdate({
    hook_load: { english_unit: "klb", metric_unit: "kdn", conversion_factor: 1 },
  });
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function mounted() {
  await act(async () => {
    render(<Dashboard />);
  });
  await answer(host, only(host, "worker.start", { kind: "feed" }), FEED_WORKER);
}

/** What the feed worker hands the page: envelope text for data, objects for its status. */
async function fromFeed(data: unknown) {
  await act(async () => host.event("worker.message", { worker: FEED_WORKER, data }));
}
const wellData = (record: Record<string, unknown>) =>
  fromFeed(JSON.stringify({ action: "well_data", data: record }));

const card = (name: string) => document.querySelector(`[data-card="${name}"]`) as HTMLElement;
const valueOf = (el: Element | null) => el?.querySelector("[data-readout-value]")?.textContent;
const gauge = (n: number) => document.querySelector(`[data-gauge="${n}"]`) as HTMLElement;

const RECORD = {
  return_flow: 41.5,
  pit_1_volume: 250,
  hook_load: 123.456,
  mud_temperature_out_sensor_1: 98.6,
  rpm_top_drive: 60,
  total_spm_annulus: 120,
  standpipe_pressure: 2450,
  flow_in_riser: 300,
  instant_rop: 55.25,
  hydrostatic_pressure: 5100,
  pump_pressure: 2300,
  pump_1_rate: 75,
  pump_2_rate: 80,
  pump_3_rate: 0,
  weight_on_bit: 25,
  top_drive_torque_force: 17.5,
  methane_1: 250,
  measured_depth: 6000,
  target_depth: 12000,
  bit_depth: 5151,
  active_pit_volume: 1500,
  trip_tank_1_volume: 40,
  trip_tank_2_in_use: true,
  well_name: "North Tessaly 4",
};

describe("the readouts follow the live records", () => {
  it("cards, card changers, gauges and well information show the record", async () => {
    await mounted();
    await wellData(RECORD);
    await waitFor(() => expect(valueOf(card("card 4"))).toBe("123.456"));
    expect(valueOf(card("card 1"))).toBe("41.5");
    expect(valueOf(card("card 12"))).toBe("2300");
    expect(valueOf(card("card changer Four"))).toBe("123.456");
    expect(card("card 4").textContent).toContain("Hookload (klb)");
    expect(valueOf(gauge(1))).toBe("75");
    expect(gauge(1).querySelector(".dial")?.getAttribute("data-fraction")).toBe("0.5");
    expect(valueOf(gauge(6))).toBe("123.456");
    const info = document.querySelector('[data-readouts="well-info"]')!;
    await waitFor(() => expect(info.textContent).toContain("(50.0% completed)"));
    expect(info.textContent).toContain("Stnd(s) In Hole #:51");
    expect(info.textContent).toContain("North Tessaly 4");
  });

  it("the pit panel draws the tanks and drops trip tank 2 when the record says it is not in use", async () => {
    await mounted();
    act(() => useLiveValuesStore.getState().setActiveTabPitGauges("pits"));
    await wellData(RECORD);
    const tank = (field: string) => document.querySelector(`[data-tank="${field}"]`);
    await waitFor(() => expect(tank("pit_1_volume")?.textContent).toContain("250 bbl"));
    expect(
      tank("active_pit_volume")?.querySelector("[data-fill-height]")?.getAttribute("data-fill-height"),
    ).toBe("100");
    expect(tank("trip_tank_1_volume")?.querySelector("[data-fill-height]")?.getAttribute("fill")).toBe("red");
    expect(tank("trip_tank_2_volume")).not.toBeNull();
    await wellData({ ...RECORD, trip_tank_2_in_use: false });
    await waitFor(() => expect(tank("trip_tank_2_volume")).toBeNull());
    await act(async () =>
      firstEndpoint("pit_comms_channel").postMessage({
        action: "pit_status_value",
        pit: "pit_1_volume",
        new_max: 500,
      }),
    );
    await waitFor(() =>
      expect(
        tank("pit_1_volume")?.querySelector("[data-fill-height]")?.getAttribute("data-fill-height"),
      ).toBe("50"),
    );
  });

  it.each([
    ["English", "ppm", 1, "123.456", "250"],
    ["Metric", "percentage", 2, "246.91", "0.025"],
    ["Metric", "units", 2, "246.91", "1.25"],
  ])(
    "%s with gas in %s shows hook load and methane through the catalogue",
    async (system, gas, factor, hook, c1) => {
      unitTable.applyUnitsUpdate({
        hook_load: { english_unit: "klb", metric_unit: "kdn", conversion_factor: factor },
      });
      useChartConfigStore.setState({ manyCardForTwo: "methane_1" });
      await mounted();
      act(() => {
        useLiveValuesStore.getState().setCurrentUnit(system);
        useChartConfigStore.getState().setGasUnit(gas);
      });
      await wellData(RECORD);
      await waitFor(() => expect(valueOf(card("card 4"))).toBe(hook));
      expect(valueOf(card("card 2"))).toBe(c1);
      // The dials show what the rig sent, in its own units.
      expect(valueOf(gauge(6))).toBe("123.456");
    },
  );
});

describe("the user's choices", () => {
  it(
    "a card's menu chooses its parameter, a right-click its colour; both are kept",
    { timeout: 20_000 },
    async () => {
      await mounted();
      await wellData(RECORD);
      fireEvent.click(within(card("card 3")).getByRole("button", { name: "card 3 menu" }));
      // Role queries over the whole dashboard are slow; each list is looked at on its own.
      const list = await screen.findByLabelText("card 3 parameter");
      fireEvent.click(within(list).getByText("Torque"));
      const torque = await waitFor(() => document.querySelectorAll(".menu-list")[1] as HTMLElement);
      fireEvent.click(within(torque).getByRole("menuitemradio", { name: "Torque Force Top Drive" }));
      expect(useChartConfigStore.getState().manyCardForThree).toBe("torque_force_top_drive");
      await waitFor(() => expect(valueOf(card("card 3"))).toBe("17.5"));
      expect(document.querySelector(".menu-list")).toBeNull();

      fireEvent.contextMenu(card("card 3"));
      const picker = screen.getByRole("dialog", { name: "Colour" });
      fireEvent.click(within(picker).getByRole("button", { name: "#16A5A5" }));
      expect(useColorBoxStore.getState().manyCard3ColorBox).toBe("#16A5A5");
      expect(screen.queryByRole("dialog", { name: "Colour" })).toBeNull();
      expect((card("card 3").querySelector("[data-readout-value]") as HTMLElement).style.color).toBe(
        "rgb(22, 165, 165)",
      );
      const saved = JSON.parse(localStorage.getItem("chart-config-storage") ?? "{}") as {
        state: Record<string, unknown>;
      };
      expect(saved.state.manyCardForThree).toBe("torque_force_top_drive");
    },
  );

  it("the show/hide line flips cards 11 and 12", async () => {
    await mounted();
    expect(card("card 12")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "- Hide last 2 parameters" }));
    expect(card("card 11")).toBeNull();
    expect(card("card 12")).toBeNull();
    expect(useChartConfigStore.getState().showTwoMoreCards).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "+ Show 2 more parameters" }));
    expect(card("card 11")).not.toBeNull();
  });

  it("a card changer keeps to its own menu: no depths, and a hole depth choice draws only the marker", async () => {
    useChartConfigStore.setState({ currentCardForThree: "hole_depth" });
    await mounted();
    expect(card("card changer Three").querySelector("[data-readout-value]")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "card changer Four menu" }));
    expect(screen.queryByRole("menuitem", { name: "Depth" })).toBeNull();
    fireEvent.click(screen.getByRole("menuitem", { name: "Torque" }));
    fireEvent.click(await screen.findByRole("menuitemradio", { name: "Rotary Torque" }));
    await wellData({ ...RECORD, rotary_torque: 9.5 });
    await waitFor(() => expect(valueOf(card("card changer Four"))).toBe("9.5"));
    expect(card("card changer Four").textContent).toContain("Torque (");
  });

  it("a gauge's menu changes only that gauge", async () => {
    await mounted();
    fireEvent.click(screen.getByRole("button", { name: "gauge 2 menu" }));
    fireEvent.click(screen.getByRole("menuitemradio", { name: "Temp.Out" }));
    expect(useGaugeStore.getState().gaugeSelectorTwo).toBe("mud_temperature_out");
    act(() => useLiveValuesStore.getState().setCurrentUnit("Metric"));
    await wellData(RECORD);
    await waitFor(() => expect(valueOf(gauge(2))).toBe("98.6"));
    expect(gauge(2).textContent).toContain("°F");
    expect(gauge(2).textContent).toContain("Temp_Out_1");
    expect(valueOf(gauge(1))).toBe("75");
    expect(valueOf(gauge(3))).toBe("0");
  });
});

describe("the logger's configuration and label changes", () => {
  it("a config message resets the gauge ranges and the labels at once", async () => {
    localStorage.setItem("pump_pressure_gauge_max", "1234");
    await mounted();
    const aliases = { ...ALIAS_STORE_DEFAULTS, pump_pressure_alias: "SPP" } as Record<string, unknown>;
    delete aliases.hasHydrated;
    await fromFeed({
      type: "config",
      data: { gauge_config: { ...GAUGE_DEFAULTS, pump_pressure_gauge_max: 5000 }, aliases },
    });
    expect(localStorage.getItem("pump_pressure_gauge_max")).toBeNull();
    const labels = [...gauge(4).querySelectorAll("svg text.dial-label")].map((t) => t.textContent);
    expect(labels).toEqual(["0", "625", "1250", "1875", "2500", "3125", "3750", "4375", "5000"]);
    expect(gauge(4).querySelector(".gauge-title")?.textContent).toBe("SPP");
    const saved = JSON.parse(localStorage.getItem("gauge-storage") ?? "{}") as {
      state: Record<string, unknown>;
    };
    expect(saved.state.pump_pressure_gauge_max).toBe(5000);
  });

  it.each([
    ["hole_depth", "hole_depth", "MD"],
    ["max_swab_surge_at_bit", "maximum_swab_surge_at_bit", "MxSwab"],
  ])("an alias_change for %s relabels only the cards that show it", async (announced, key, name) => {
    useChartConfigStore.setState({ manyCardForOne: key, manyCardForTwo: "bit_depth" });
    await mounted();
    await wellData(RECORD);
    await act(async () =>
      firstEndpoint("alias_comms_channel").postMessage({
        action: "alias_change",
        parameter: announced,
        new_name: name,
      }),
    );
    await waitFor(() =>
      expect(card("card 1").querySelector(".card-label-bar")?.textContent).toMatch(
        new RegExp(`^${name} \\(`),
      ),
    );
    expect(card("card 2").querySelector(".card-label-bar")?.textContent).toMatch(/^Bit_Depth \(/);
  });
});

describe("the header logos and the about box", () => {
  it("shows no image while there is no logo or it cannot be drawn, and the logo once it can", async () => {
    useAppInfoStore.setState({ app_logo_base64: "", client_logo_base64: "" });
    await mounted();
    const logo = () => document.querySelector('img[data-logo="Client/Operator"]');
    expect(document.querySelectorAll("img[data-logo]")).toHaveLength(0);
    act(() => useAppInfoStore.getState().setClientLogoBase64("not an image"));
    fireEvent.error(logo()!);
    expect(logo()).toBeNull();
    act(() => useAppInfoStore.getState().setClientLogoBase64("iVBORw0KGgo="));
    expect(logo()?.getAttribute("src")).toBe("data:image/png;base64,iVBORw0KGgo=");
  });

  it("the about box shows the transmission id and closes its own window", async () => {
    host = new FakeTransport("browser", "customabout");
    setTransport(host);
    useAppInfoStore.setState({ transmission_id: "DEMO01" });
    render(<CustomAbout />);
    expect(screen.getByTitle("Current Transmission ID").textContent).toBe("Tx.ID: DEMO01");
    expect(document.querySelector("[data-drag-region]")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(frames(host, "window.op", { action: "close" })).toHaveLength(1);
  });
});
