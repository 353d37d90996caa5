import { createPersistedStore, isPlainRecord } from "../frame/persistedStore";
import {
  ALWAYS_MIRROR_FIELDS,
  NUMERIC_MIRROR_FIELDS,
  RESET_KEEPS,
  RESET_TEXTS,
  STANDS_FIELDS,
  UNMIRRORED_FIELDS,
  type MirrorField,
} from "./liveValuesTable";

export const LIVE_VALUES_STORAGE_KEY = "ostrane-rtm-storage";

/** A value as a well record carries it. */
export type RecordValue = string | number | boolean | null | undefined;
export type WellRecord = Record<string, unknown>;

const NULL_TEXT = "-999.25";
// Shown until the welcome screen resets the mirror before the dashboard opens.
const PLACEHOLDER = "N/A";

const MIRROR_FIELDS: readonly MirrorField[] = [
  ...NUMERIC_MIRROR_FIELDS,
  ...ALWAYS_MIRROR_FIELDS,
  ...UNMIRRORED_FIELDS,
  ...STANDS_FIELDS,
];

export const LIVE_VALUES_DEFAULTS = {
  ...(Object.fromEntries(MIRROR_FIELDS.map((field) => [field, PLACEHOLDER])) as Record<
    MirrorField,
    RecordValue
  >),
  activeTripTank1: "trip_tank_1_volume",
  activeTripTank2: "trip_tank_deviation",
  active_pit_volume_selector_1: "pit_1_volume",
  active_pit_volume_selector_2: "pit_2_volume",
  active_pit_volume_selector_3: "pit_3_volume",
  active_pump_rate_selector_1: "pump_1_rate",
  active_pump_rate_selector_2: "pump_2_rate",
  active_pump_rate_selector_3: "pump_3_rate",
  active_pump_strokes_selector_1: "pump_1_strokes",
  active_pump_strokes_selector_2: "pump_2_strokes",
  active_pump_strokes_selector_3: "pump_3_strokes",
  active_flow_selector: "flow_in_annulus",
  total_gas_selector: "total_gas_sensor_1",
  active_mud_temperature_selector: "mud_temperature_in",
  active_mud_density_selector: "mud_density_in",
  active_rop_selector: "instant_rop",
  active_tab_pit_gauges: "gauges",
  current_unit: "English",
  addToSampleValue: 40,
  lastSampleDepth: 0,
  nextSampleDepth: 40,
  trip_tank_deviation: undefined as RecordValue,
  bit_diameter: "0" as RecordValue,
};

export type LiveValuesData = typeof LIVE_VALUES_DEFAULTS;

const SETTERS = {
  setActivetripTank1: "activeTripTank1",
  setActivetripTank2: "activeTripTank2",
  setActivePitVolumeSelector1: "active_pit_volume_selector_1",
  setActivePitVolumeSelector2: "active_pit_volume_selector_2",
  setActivePitVolumeSelector3: "active_pit_volume_selector_3",
  setActivePumpRateSelector1: "active_pump_rate_selector_1",
  setActivePumpRateSelector2: "active_pump_rate_selector_2",
  setActivePumpRateSelector3: "active_pump_rate_selector_3",
  setActivePumpStrokesSelector1: "active_pump_strokes_selector_1",
  setActivePumpStrokesSelector2: "active_pump_strokes_selector_2",
  setActivePumpStrokesSelector3: "active_pump_strokes_selector_3",
  setActiveFlowSelector: "active_flow_selector",
  setTotalGasSelector: "total_gas_selector",
  setActiveMudTemperature: "active_mud_temperature_selector",
  setActiveMudDensity: "active_mud_density_selector",
  setActiveROP: "active_rop_selector",
  setActiveTabPitGauges: "active_tab_pit_gauges",
  setCurrentUnit: "current_unit",
  setAddToSampleValue: "addToSampleValue",
  setLastSampleDepth: "lastSampleDepth",
  setNextSampleDepth: "nextSampleDepth",
  setTripTankDeviation: "trip_tank_deviation",
  setBitDiameter: "bit_diameter",
} as const satisfies Record<string, keyof LiveValuesData>;

/** Called with every well record after the mirror update; the local recording plugs in here. */
export type PlotDataRecorder = (record: WellRecord) => void;
let plotDataRecorder: PlotDataRecorder | null = null;

export function setPlotDataRecorder(recorder: PlotDataRecorder | null): void {
  plotDataRecorder = recorder;
}

// A value that is not a number never equals anything, so such a field is always replaced.
function numericallyEqual(a: unknown, b: unknown): boolean {
  return Number(a) === Number(b);
}

/** The fields a record changes; numeric fields only when their number changes, to spare redraws. */
export function mirrorUpdate(
  state: LiveValuesData,
  record: WellRecord,
): Partial<Record<MirrorField, RecordValue>> {
  const next: Partial<Record<MirrorField, RecordValue>> = {};
  const take = (field: MirrorField, value: unknown) => {
    next[field] = value as RecordValue;
  };
  for (const field of NUMERIC_MIRROR_FIELDS) {
    const value = field === "hole_depth" ? record.measured_depth : record[field];
    if (!numericallyEqual(state[field], value)) take(field, value);
  }
  for (const field of ALWAYS_MIRROR_FIELDS) take(field, record[field]);
  for (const field of STANDS_FIELDS) take(field, record[field] === NULL_TEXT ? "N/A" : record[field]);
  return next;
}

function resetValues(): Partial<Record<MirrorField, RecordValue>> {
  const fields: MirrorField[] = [...NUMERIC_MIRROR_FIELDS, ...ALWAYS_MIRROR_FIELDS, "top_drive_torque"];
  return Object.fromEntries(
    fields.filter((field) => !RESET_KEEPS.includes(field)).map((field) => [field, RESET_TEXTS[field] ?? 0]),
  );
}

export function createLiveValuesStore() {
  return createPersistedStore({
    name: LIVE_VALUES_STORAGE_KEY,
    defaults: LIVE_VALUES_DEFAULTS,
    setters: SETTERS,
    asIs: ["trip_tank_deviation", "bit_diameter"],
    // Changes with every live record: saved after the record is drawn.
    writeBehind: true,
    actions: (set, get) => ({
      addNewPlotData(record: unknown) {
        if (!isPlainRecord(record)) {
          console.warn("[liveValuesStore] - ignored a well record that is not an object:", record);
          return;
        }
        set(mirrorUpdate(get(), record));
        plotDataRecorder?.(record);
      },
      resetPlotData() {
        console.log("Resetting Plot Data");
        set(resetValues());
      },
    }),
  });
}

export const useLiveValuesStore = createLiveValuesStore();
