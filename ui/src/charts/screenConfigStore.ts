import { useAppInfoStore, type createAppInfoStore } from "../frame/appInfoStore";
import { useWellStore, type createWellStore } from "../frame/wellStore";
import { useLiveValuesStore, type createLiveValuesStore } from "../history/liveValuesStore";
import {
  COLOR_BOX_FIELDS,
  colorBoxSetterName,
  useColorBoxStore,
  type createColorBoxStore,
} from "../readouts/colorBoxStore";
import { isPlainRecord, pascalCase, type Setter } from "../frame/persistedStore";
import {
  CARD_FIELDS,
  CHART_SELECTION_FIELDS,
  SCREEN_ROLES,
  useChartConfigStore,
  type createChartConfigStore,
  type ScreenConfig,
  type ScreenRole,
} from "./chartConfigStore";

// The per-role screen configuration: a flat copy of the settings that make up a role's screen, saved by the
// dashboard and copied back into the stores when the welcome screen picks the role.

export interface ScreenConfigStores {
  chartConfig: ReturnType<typeof createChartConfigStore>;
  liveValues: ReturnType<typeof createLiveValuesStore>;
  appInfo: ReturnType<typeof createAppInfoStore>;
  colorBox: ReturnType<typeof createColorBoxStore>;
  well: ReturnType<typeof createWellStore>;
}

type SourceStore = Exclude<keyof ScreenConfigStores, "well">;

interface Member {
  member: string;
  store: SourceStore;
  field: string;
  setter: string;
}

const capitalised = (name: string) => `set${name.charAt(0).toUpperCase()}${name.slice(1)}`;
const sameName = (store: SourceStore, field: string): Member => ({
  member: field,
  store,
  field,
  setter: capitalised(field),
});

export const SCREEN_CONFIG_MEMBERS: readonly Member[] = [
  ...CARD_FIELDS.map((field) => sameName("chartConfig", field)),
  ...CHART_SELECTION_FIELDS.map((field) => sameName("chartConfig", field)),
  // prettier-ignore
  ...([
    ["activeFlowSelector", "active_flow_selector"],
    ["activeROP", "active_rop_selector"],
    ["activeMudDensity", "active_mud_density_selector"],
    ["activeMudTemperature", "active_mud_temperature_selector"],
    ["totalGasSelector", "total_gas_selector"],
    ["activePitVolumeSelector1", "active_pit_volume_selector_1"],
    ["activePitVolumeSelector2", "active_pit_volume_selector_2"],
    ["activePitVolumeSelector3", "active_pit_volume_selector_3"],
    ["activePumpRateSelector1", "active_pump_rate_selector_1"],
    ["activePumpRateSelector2", "active_pump_rate_selector_2"],
    ["activePumpRateSelector3", "active_pump_rate_selector_3"],
    ["activetripTank1", "activeTripTank1"],
    ["activetripTank2", "activeTripTank2"],
    ["activeTabPitGauges", "active_tab_pit_gauges"],
  ] as const).map(([member, field]): Member => ({ member, store: "liveValues", field, setter: capitalised(member) })),
  sameName("appInfo", "showParamPanel"),
  { member: "zoomFactor", store: "appInfo", field: "zoom_factor", setter: "setZoomFactor" },
  {
    member: "playback_last_hours",
    store: "appInfo",
    field: "playback_last_hours",
    setter: `set${pascalCase("playback_last_hours")}`,
  },
  sameName("appInfo", "scrollTime"),
  ...COLOR_BOX_FIELDS.map((field): Member => ({
    member: field,
    store: "colorBox",
    field,
    setter: colorBoxSetterName(field),
  })),
];

function defaultStores(): ScreenConfigStores {
  return {
    chartConfig: useChartConfigStore,
    liveValues: useLiveValuesStore,
    appInfo: useAppInfoStore,
    colorBox: useColorBoxStore,
    well: useWellStore,
  };
}

export function roleByKey(key: string): ScreenRole | undefined {
  return SCREEN_ROLES.find((role) => role.key === key);
}

export function roleByPersonnel(personnel: string): ScreenRole | undefined {
  return SCREEN_ROLES.find((role) => role.personnel === personnel);
}

/** The current settings as a screen configuration. */
export function buildScreenConfig(stores: ScreenConfigStores = defaultStores()): ScreenConfig {
  const states = {
    chartConfig: stores.chartConfig.getState() as unknown as Record<string, unknown>,
    liveValues: stores.liveValues.getState() as unknown as Record<string, unknown>,
    appInfo: stores.appInfo.getState() as unknown as Record<string, unknown>,
    colorBox: stores.colorBox.getState() as unknown as Record<string, unknown>,
  };
  return Object.fromEntries(
    SCREEN_CONFIG_MEMBERS.map(({ member, store, field }) => [member, states[store][field]]),
  );
}

/**
 * Saves the current settings as the role's screen configuration and makes the role current. A role key that is
 * not known saves nothing.
 */
export function saveScreenConfig(roleKey: string, stores: ScreenConfigStores = defaultStores()): boolean {
  const role = roleByKey(roleKey);
  if (!role) return false;
  stores.chartConfig.getState().setCurrentScreenName(role.key);
  stores.well.getState().setSelectedPersonnel(role.personnel);
  stores.chartConfig.getState()[role.setter](buildScreenConfig(stores));
  return true;
}

/** Gives every role that has no saved screen configuration yet the current settings; the current role stays. */
export function fillEmptyScreenConfigs(stores: ScreenConfigStores = defaultStores()): void {
  for (const role of SCREEN_ROLES) {
    const saved: unknown = stores.chartConfig.getState()[role.field];
    if (!Array.isArray(saved) || saved.length === 0) {
      stores.chartConfig.getState()[role.setter](buildScreenConfig(stores));
    }
  }
}

/**
 * Makes the role current and copies its saved screen configuration back into the stores. Members the saved
 * configuration lacks (saved by an older version) keep their current values. Answers whether the role is known.
 */
export function restoreScreenConfig(roleKey: string, stores: ScreenConfigStores = defaultStores()): boolean {
  const role = roleByKey(roleKey);
  if (!role) return false;
  stores.chartConfig.getState().setCurrentScreenName(role.key);
  const saved: unknown = stores.chartConfig.getState()[role.field];
  const config: unknown = Array.isArray(saved) ? saved[0] : undefined;
  if (!isPlainRecord(config)) return true;
  for (const { member, store, setter } of SCREEN_CONFIG_MEMBERS) {
    if (!(member in config)) continue;
    const apply = (stores[store].getState() as unknown as Record<string, Setter>)[setter];
    apply(config[member]);
  }
  return true;
}
