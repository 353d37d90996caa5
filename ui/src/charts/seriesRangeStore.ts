import { createPersistedStore, pascalCase, type Setter } from "../frame/persistedStore";
import { RANGE_MAXIMA } from "./seriesRangeTable";

export const SERIES_RANGE_STORAGE_KEY = "series-min-max-storage";

export type RangeField = `${string}_min` | `${string}_max`;
export type SeriesRangeData = Record<RangeField, number> & { hasHydrated: boolean };

export function rangeSetterNames(stem: string): { min: `set${string}`; max: `set${string}` } {
  return { min: `set${pascalCase(stem)}Min`, max: `set${pascalCase(stem)}Max` };
}

const stems = [...RANGE_MAXIMA.keys()];

export const SERIES_RANGE_DEFAULTS = {
  ...Object.fromEntries(
    stems.flatMap((stem) => [[`${stem}_min`, 0] as const, [`${stem}_max`, RANGE_MAXIMA.get(stem)]]),
  ),
  hasHydrated: false,
} as SeriesRangeData;

const SETTERS = {
  ...Object.fromEntries(
    stems.flatMap((stem) => {
      const names = rangeSetterNames(stem);
      return [
        [names.min, `${stem}_min`],
        [names.max, `${stem}_max`],
      ];
    }),
  ),
  setHasHydrated: "hasHydrated",
} as Record<`set${string}`, keyof SeriesRangeData>;

export type SeriesRangeState = SeriesRangeData & Record<`set${string}`, Setter>;

export function createSeriesRangeStore() {
  return createPersistedStore({
    name: SERIES_RANGE_STORAGE_KEY,
    defaults: SERIES_RANGE_DEFAULTS,
    setters: SETTERS,
    hydratedFlag: true,
  });
}

export const useSeriesRangeStore = createSeriesRangeStore();
