import { beforeEach, describe, expect, it } from "vitest";
import { createAppInfoStore } from "../../../ui/src/frame/appInfoStore";
import { createWellStore } from "../../../ui/src/frame/wellStore";
import { createLiveValuesStore } from "../../../ui/src/history/liveValuesStore";
import { createColorBoxStore } from "../../../ui/src/readouts/colorBoxStore";
import { createChartConfigStore, SCREEN_ROLES } from "../../../ui/src/charts/chartConfigStore";
import {
  fillEmptyScreenConfigs,
  restoreScreenConfig,
  saveScreenConfig,
  SCREEN_CONFIG_MEMBERS,
  type ScreenConfigStores,
} from "../../../ui/src/charts/screenConfigStore";

function windowStores(): ScreenConfigStores {
  return {
    chartConfig: createChartConfigStore(),
    liveValues: createLiveValuesStore(),
    appInfo: createAppInfoStore(),
    colorBox: createColorBoxStore(),
    well: createWellStore(),
  };
}

// One member of each source store, with a value different from its default.
const CHANGES = [
  ["chartConfig", "setChartThreeSelectFiveSelected", "chartThreeSelectFiveSelected", "bit-depth"],
  ["chartConfig", "setManyCardFor11", "manyCardFor11", "bit_depth"],
  ["liveValues", "setActivetripTank2", "activetripTank2", "trip_tank_2_volume"],
  ["liveValues", "setActiveROP", "activeROP", "average_rop"],
  ["appInfo", "setZoomFactor", "zoomFactor", 1.1],
  ["appInfo", "setScrollTime", "scrollTime", 1_800_000],
  ["colorBox", "setTVDColorBox", "tvdColorBox", "#123456"],
] as const;

function change(stores: ScreenConfigStores) {
  for (const [store, setter, , value] of CHANGES) {
    (stores[store].getState() as unknown as Record<string, (v: unknown) => void>)[setter](value);
  }
}

beforeEach(() => window.localStorage.clear());

describe("per-role screen configuration", () => {
  it("saving as a role makes it current, names its personnel and stores one object of the current settings", () => {
    const stores = windowStores();
    change(stores);
    expect(saveScreenConfig("driller1", stores)).toBe(true);
    const chart = stores.chartConfig.getState();
    expect(chart.current_screen_name).toBe("driller1");
    expect(stores.well.getState().selectedPersonnel).toBe("Driller 1");
    expect(chart.driller1ScreenConfigObject).toHaveLength(1);
    const saved = chart.driller1ScreenConfigObject[0];
    expect(Object.keys(saved).sort()).toEqual(SCREEN_CONFIG_MEMBERS.map((m) => m.member).sort());
    for (const [, , member, value] of CHANGES) expect(saved[member]).toBe(value);
    expect(saved.activeFlowSelector).toBe("flow_in_annulus");
    expect(saved.playback_last_hours).toBe(6);
    for (const role of SCREEN_ROLES.filter((r) => r.key !== "driller1"))
      expect(chart[role.field]).toEqual([]);
  });

  it("saving twice keeps one object, the later one", () => {
    const stores = windowStores();
    saveScreenConfig("geologist2", stores);
    stores.colorBox.getState().setManyCard3ColorBox("#abcdef");
    saveScreenConfig("geologist2", stores);
    const saved = stores.chartConfig.getState().geologist2ScreenConfigObject;
    expect(saved).toHaveLength(1);
    expect(saved[0].manyCard3ColorBox).toBe("#abcdef");
  });

  it("an unknown role key saves nothing", () => {
    const stores = windowStores();
    expect(saveScreenConfig("captain", stores)).toBe(false);
    expect(stores.chartConfig.getState().current_screen_name).toBe("companyman");
    expect(stores.well.getState().selectedPersonnel).toBe("CompanyMan");
  });

  it("a role saved in the dashboard is restored into the stores of a later window", () => {
    const dashboard = windowStores();
    saveScreenConfig("oim", dashboard);
    change(dashboard);
    saveScreenConfig("mudengineer", dashboard);

    const welcome = windowStores();
    expect(restoreScreenConfig("mudengineer", welcome)).toBe(true);
    expect(welcome.chartConfig.getState().current_screen_name).toBe("mudengineer");
    expect(welcome.chartConfig.getState().chartThreeSelectFiveSelected).toBe("bit-depth");
    expect(welcome.liveValues.getState().activeTripTank2).toBe("trip_tank_2_volume");
    expect(welcome.appInfo.getState().zoom_factor).toBe(1.1);
    expect(welcome.colorBox.getState().tvdColorBox).toBe("#123456");

    restoreScreenConfig("oim", welcome);
    expect(welcome.chartConfig.getState().chartThreeSelectFiveSelected).toBe("pit-3-volume");
    expect(welcome.liveValues.getState().active_rop_selector).toBe("instant_rop");
    expect(welcome.appInfo.getState().scrollTime).toBe(3_000_000);
  });

  it("restoring keeps settings that the saved object lacks and ignores a role never saved", () => {
    const stores = windowStores();
    stores.chartConfig.getState().setToolpusherScreenConfigObject({ manyCardForOne: "bit_depth" });
    stores.colorBox.getState().setHoleDepthColorBox("#000001");
    restoreScreenConfig("toolpusher", stores);
    expect(stores.chartConfig.getState().manyCardForOne).toBe("bit_depth");
    expect(stores.colorBox.getState().holeDepthColorBox).toBe("#000001");
    expect(restoreScreenConfig("rigfloor", stores)).toBe(true);
    expect(stores.chartConfig.getState().manyCardForOne).toBe("bit_depth");
  });

  it("filling empty roles leaves saved roles and the current role as they are", () => {
    const stores = windowStores();
    change(stores);
    saveScreenConfig("driller2", stores);
    stores.colorBox.getState().setTVDColorBox("#999999");
    fillEmptyScreenConfigs(stores);
    const chart = stores.chartConfig.getState();
    expect(chart.current_screen_name).toBe("driller2");
    expect(stores.well.getState().selectedPersonnel).toBe("Driller 2");
    expect(chart.driller2ScreenConfigObject[0].tvdColorBox).toBe("#123456");
    for (const role of SCREEN_ROLES.filter((r) => r.key !== "driller2")) {
      expect(chart[role.field][0].tvdColorBox).toBe("#999999");
    }
  });
});
