// The parameter catalogue as the dashboard's screens use it: the chartable parameters, their labels from the
// window's alias store and the window's unit table, and the readout rule in the live unit system.
import { useAliasStore } from "../readouts/aliasStore";
import { useLiveValuesStore } from "../history/liveValuesStore";
import { CHART_PARAMETERS, unitEntryOf } from "./parameterTable";
import { readout, selectorLabel, unitTable, type Readout } from "./units";

export {
  CHART_PARAMETERS,
  aliasKeyOf,
  historyArrayOf,
  historySourceOf,
  indexOfKey,
  rangeStemOf,
  recordFieldOf,
  underscoreOf,
  unitEntryOf,
} from "./parameterTable";
export type { ChartParameter } from "./parameterTable";
export { readout, roundTwoDecimals, selectorLabel, unitTable, UnitTable } from "./units";
export type { Readout, UnitEntry, UnitSystem } from "./units";

/** Label of a chartable parameter now, from the window's stores. */
export function chartSelectorLabel(key: string): string {
  return selectorLabel(key, useAliasStore.getState());
}

/** Every chartable parameter with its label, in chart index order (series selectors). */
export function chartSelectorOptions(): Array<{ value: string; label: string }> {
  const aliases = useAliasStore.getState();
  return CHART_PARAMETERS.map((p) => ({ value: p.key, label: selectorLabel(p.key, aliases) }));
}

/**
 * A React hook: the label follows alias changes at once; units are read at render time, so a units update shows
 * at the next redraw.
 */
export function useChartSelectorLabel(key: string): string {
  return useAliasStore((aliases) => selectorLabel(key, aliases));
}

/** A chartable parameter's value for a card or header readout in the window's current unit system. */
export function chartReadout(key: string, value: unknown): Readout {
  return readout(value, unitEntryOf(key), String(useLiveValuesStore.getState().current_unit), unitTable);
}
