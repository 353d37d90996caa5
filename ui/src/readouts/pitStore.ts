import { createPersistedStore, type Setter } from "../frame/persistedStore";

export const PIT_STORAGE_KEY = "pit-storage";

const PITS = Array.from({ length: 20 }, (_, i) => i + 1);
const TRIP_TANKS = [1, 2];

export type PitData = Record<`${string}_capacity`, number> &
  Record<`is_${string}_enable`, boolean> & { current_active_pit: string };

export const PIT_DEFAULTS = {
  current_active_pit: "",
  active_pit_capacity: 1000,
  ...Object.fromEntries(PITS.map((n) => [`pit_${n}_capacity`, 1000])),
  ...Object.fromEntries(TRIP_TANKS.map((n) => [`trip_tank_${n}_capacity`, 100])),
  ...Object.fromEntries(PITS.map((n) => [`is_pit_${n}_enable`, true])),
  ...Object.fromEntries(TRIP_TANKS.map((n) => [`is_trip_tank_${n}_enable`, true])),
} as PitData;

// `current_active_pit` has no setter.
const SETTERS = {
  setActivePitCapacity: "active_pit_capacity",
  ...Object.fromEntries(PITS.map((n) => [`setPit${n}Capacity`, `pit_${n}_capacity`])),
  ...Object.fromEntries(TRIP_TANKS.map((n) => [`setTripTank${n}Capacity`, `trip_tank_${n}_capacity`])),
  ...Object.fromEntries(PITS.map((n) => [`setPit${n}Enable`, `is_pit_${n}_enable`])),
  ...Object.fromEntries(TRIP_TANKS.map((n) => [`setTripTank${n}Enable`, `is_trip_tank_${n}_enable`])),
} as Record<`set${string}`, keyof PitData>;

export type PitState = PitData & Record<`set${string}`, Setter>;

export function createPitStore() {
  return createPersistedStore({ name: PIT_STORAGE_KEY, defaults: PIT_DEFAULTS, setters: SETTERS });
}

export const usePitStore = createPitStore();
