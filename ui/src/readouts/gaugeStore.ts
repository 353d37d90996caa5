import { createPersistedStore, isPlainRecord } from "../frame/persistedStore";

export const GAUGE_STORAGE_KEY = "gauge-storage";

// Range stems of the dial gauges with their built-in maxima; every built-in minimum is 0.
const GAUGE_MAXIMA = {
  block_velocity: 1000,
  pump_1_rate: 150,
  pump_2_rate: 150,
  pump_3_rate: 150,
  pump_4_rate: 150,
  pump_pressure: 10000,
  weight_on_bit: 50,
  hookload: 500,
  rotary_rpm: 150,
  mud_temperature_out: 300,
};

type GaugeStem = keyof typeof GAUGE_MAXIMA;
export type GaugeRangeField = `${GaugeStem}_gauge_min` | `${GaugeStem}_gauge_max`;

export const GAUGE_RANGE_FIELDS: readonly GaugeRangeField[] = (
  Object.keys(GAUGE_MAXIMA) as GaugeStem[]
).flatMap((stem) => [`${stem}_gauge_min`, `${stem}_gauge_max`] as const);

export const GAUGE_DEFAULTS = {
  ...(Object.fromEntries(
    (Object.entries(GAUGE_MAXIMA) as [GaugeStem, number][]).flatMap(([stem, max]) => [
      [`${stem}_gauge_min`, 0],
      [`${stem}_gauge_max`, max],
    ]),
  ) as Record<GaugeRangeField, number>),
  gaugeSelectorOne: "pump_1_rate",
  gaugeSelectorTwo: "pump_2_rate",
  gaugeSelectorThree: "pump_3_rate",
  gaugeSelectorFour: "pump_pressure",
  gaugeSelectorFive: "weight_on_bit",
  gaugeSelectorSix: "hook_load",
};

export type GaugeData = typeof GAUGE_DEFAULTS;

const SETTERS = {
  setGaugeSelectorOne: "gaugeSelectorOne",
  setGaugeSelectorTwo: "gaugeSelectorTwo",
  setGaugeSelectorThree: "gaugeSelectorThree",
  setGaugeSelectorFour: "gaugeSelectorFour",
  setGaugeSelectorFive: "gaugeSelectorFive",
  setGaugeSelectorSix: "gaugeSelectorSix",
} as const satisfies Record<string, keyof GaugeData>;

export function createGaugeStore() {
  return createPersistedStore({
    name: GAUGE_STORAGE_KEY,
    defaults: GAUGE_DEFAULTS,
    setters: SETTERS,
    actions: (set) => ({
      /** Takes the twenty dial ranges from the logger's `gauge_config`, read as numbers. */
      setGaugeConfig(config: unknown) {
        if (!isPlainRecord(config)) {
          console.warn("Gauge Config: ignored a gauge config that is not an object:", config);
          return;
        }
        // A range the logger did not send keeps its current value rather than turning into not-a-number.
        const ranges = GAUGE_RANGE_FIELDS.filter((field) => config[field] !== undefined).map((field) => [
          field,
          Number(config[field]),
        ]);
        set(Object.fromEntries(ranges) as Partial<GaugeData>);
      },
      /** Removes the separate range items that older versions kept; the store's own values stay. */
      resetGaugeConfig() {
        console.log("Gauge Config: Resetting Gauge config before setting from Mongo");
        for (const field of GAUGE_RANGE_FIELDS) window.localStorage.removeItem(field);
      },
    }),
  });
}

export const useGaugeStore = createGaugeStore();
