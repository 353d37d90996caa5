import { createPersistedStore, type Setter } from "../frame/persistedStore";

export const CHART_CONFIG_STORAGE_KEY = "chart-config-storage";

const PANEL_WORDS = ["One", "Two", "Three", "Four"] as const;
const SLOT_WORDS = ["One", "Two", "Three", "Four", "Five", "Six"] as const;
type ChartPanelWord = (typeof PANEL_WORDS)[number];
type ChartSlotWord = (typeof SLOT_WORDS)[number];
export type ChartSelectionField = `chart${ChartPanelWord}Select${ChartSlotWord}Selected`;

// Parameter keys by slot (rows) and panel (columns). Panel Four is carried only in saved screen configurations.
// prettier-ignore
const SELECTION_DEFAULTS: readonly (readonly string[])[] = [
  ["pump-pressure", "instant-rop", "active-pit-volume", "instant-rop"],
  ["hook-load", "return-flow", "total-pit-volume", "sample-depth"],
  ["block-position", "weight-on-bit", "pit-1-volume", "weight-on-bit"],
  ["mud-temperature-out-sensor-1", "total-gas-sensor-1", "pit-2-volume", "total-gas-sensor-1"],
  ["mud-density-in", "flow-in-annulus", "pit-3-volume", "hole-depth"],
  ["mud-density-out", "pump-2-rate", "pit-4-volume", "pump-2-rate"],
];

export const CHART_SELECTION_FIELDS: readonly ChartSelectionField[] = PANEL_WORDS.flatMap((panel) =>
  SLOT_WORDS.map((slot): ChartSelectionField => `chart${panel}Select${slot}Selected`),
);

const selectionDefaults = Object.fromEntries(
  PANEL_WORDS.flatMap((panel, p) =>
    SLOT_WORDS.map((slot, s) => [`chart${panel}Select${slot}Selected`, SELECTION_DEFAULTS[s][p]]),
  ),
) as Record<ChartSelectionField, string>;

/** A saved screen configuration: a flat record of the settings that make up a role's screen. */
export type ScreenConfig = Record<string, unknown>;

/** Rig roles: key (`current_screen_name`), field of the saved configuration, setter, personnel name. */
export const SCREEN_ROLES = [
  { key: "oim", field: "oimScreenConfigObject", setter: "setOIMScreenConfigObject", personnel: "OIM" },
  {
    key: "companyman",
    field: "companymanScreenConfigObject",
    setter: "setCompanymanScreenConfigObject",
    personnel: "Company Man",
  },
  {
    key: "driller1",
    field: "driller1ScreenConfigObject",
    setter: "setDriller1ScreenConfigObject",
    personnel: "Driller 1",
  },
  {
    key: "driller2",
    field: "driller2ScreenConfigObject",
    setter: "setDriller2ScreenConfigObject",
    personnel: "Driller 2",
  },
  {
    key: "assistdriller1",
    field: "assistdriller1ScreenConfigObject",
    setter: "setAssistdriller1ScreenConfigObject",
    personnel: "Assist. Driller1",
  },
  {
    key: "assistdriller2",
    field: "assistdriller2ScreenConfigObject",
    setter: "setAssistdriller2ScreenConfigObject",
    personnel: "Assist. Driller2",
  },
  {
    key: "geologist1",
    field: "geologist1ScreenConfigObject",
    setter: "setGeologist1ScreenConfigObject",
    personnel: "Geologist 1",
  },
  {
    key: "geologist2",
    field: "geologist2ScreenConfigObject",
    setter: "setGeologist2ScreenConfigObject",
    personnel: "Geologist 2",
  },
  {
    key: "mudengineer",
    field: "mudengineerScreenConfigObject",
    setter: "setMudengineerScreenConfigObject",
    personnel: "Mud Engineer",
  },
  {
    key: "toolpusher",
    field: "toolpusherScreenConfigObject",
    setter: "setToolpusherScreenConfigObject",
    personnel: "ToolPusher",
  },
  {
    key: "rigfloor",
    field: "rigfloorScreenConfigObject",
    setter: "setRigfloorScreenConfigObject",
    personnel: "Rig Floor",
  },
] as const;

export type ScreenRole = (typeof SCREEN_ROLES)[number];
type ScreenConfigField = ScreenRole["field"];
type ScreenConfigSetter = ScreenRole["setter"];

export const CHART_CONFIG_DEFAULTS = {
  ...selectionDefaults,
  currentCardForOne: "total_gas_sensor_1",
  currentCardForTwo: "pit_1_volume",
  currentCardForThree: "return_flow",
  currentCardForFour: "hook_load",
  currentCardForFive: "mud_temperature_out_sensor_1",
  currentCardForSix: "rpm_top_drive",
  currentCardForSeven: "total_spm_annulus",
  currentCardForEight: "standpipe_pressure",
  manyCardForOne: "return_flow",
  manyCardForTwo: "pit_1_volume",
  manyCardForThree: "return_flow",
  manyCardForFour: "hook_load",
  manyCardForFive: "mud_temperature_out_sensor_1",
  manyCardForSix: "rpm_top_drive",
  manyCardForSeven: "total_spm_annulus",
  manyCardForEight: "standpipe_pressure",
  manyCardForNine: "flow_in_riser",
  manyCardFor10: "instant_rop",
  manyCardFor11: "hydrostatic_pressure",
  manyCardFor12: "pump_pressure",
  disableChartDiff: false,
  disableInspectChart: true,
  inspectChart: true,
  line_width: 1.5,
  chart_theme: "Dark Mode",
  comment_font_size: 14,
  gas_unit: "ppm",
  total_gas_unit: "percentage",
  showTwoMoreCards: true,
  current_screen_name: "companyman",
  ...(Object.fromEntries(SCREEN_ROLES.map((role) => [role.field, [] as ScreenConfig[]])) as Record<
    ScreenConfigField,
    ScreenConfig[]
  >),
};

export type ChartConfigData = typeof CHART_CONFIG_DEFAULTS;

const CARD_FIELDS = [
  "currentCardForOne",
  "currentCardForTwo",
  "currentCardForThree",
  "currentCardForFour",
  "currentCardForFive",
  "currentCardForSix",
  "currentCardForSeven",
  "currentCardForEight",
  "manyCardForOne",
  "manyCardForTwo",
  "manyCardForThree",
  "manyCardForFour",
  "manyCardForFive",
  "manyCardForSix",
  "manyCardForSeven",
  "manyCardForEight",
  "manyCardForNine",
  "manyCardFor10",
  "manyCardFor11",
  "manyCardFor12",
] as const satisfies readonly (keyof ChartConfigData)[];

export type CardField = (typeof CARD_FIELDS)[number];
export { CARD_FIELDS };

/** Setter of a selection or card field: `set` and the field name with a capital. */
export function setterOf(field: string): string {
  return `set${field.charAt(0).toUpperCase()}${field.slice(1)}`;
}

const SETTERS = {
  ...(Object.fromEntries(CHART_SELECTION_FIELDS.map((field) => [setterOf(field), field])) as Record<
    `set${Capitalize<ChartSelectionField>}`,
    ChartSelectionField
  >),
  ...(Object.fromEntries(CARD_FIELDS.map((field) => [setterOf(field), field])) as Record<
    `set${Capitalize<CardField>}`,
    CardField
  >),
  setChartDiff: "disableChartDiff",
  setDisableInspectChart: "disableInspectChart",
  setInspectChart: "inspectChart",
  setLineWidth: "line_width",
  setChartTheme: "chart_theme",
  setCommentFontSize: "comment_font_size",
  setGasUnit: "gas_unit",
  setTotalGasUnit: "total_gas_unit",
  setShowTwoMoreCards: "showTwoMoreCards",
  setCurrentScreenName: "current_screen_name",
} as const satisfies Record<string, keyof ChartConfigData>;

export type ChartConfigState = ChartConfigData &
  Record<keyof typeof SETTERS, Setter> &
  Record<ScreenConfigSetter, (config: ScreenConfig) => void>;

export function createChartConfigStore() {
  return createPersistedStore({
    name: CHART_CONFIG_STORAGE_KEY,
    defaults: CHART_CONFIG_DEFAULTS,
    setters: SETTERS,
    // Selections are parameter keys and kept as given, as are the theme and the gas units.
    asIs: [...CHART_SELECTION_FIELDS, "chart_theme", "gas_unit", "total_gas_unit"],
    actions: (set) =>
      Object.fromEntries(
        SCREEN_ROLES.map((role) => [
          role.setter,
          (config: ScreenConfig) => set({ [role.field]: [config] } as Partial<ChartConfigData>),
        ]),
      ) as Record<ScreenConfigSetter, (config: ScreenConfig) => void>,
  });
}

export const useChartConfigStore = createChartConfigStore();
