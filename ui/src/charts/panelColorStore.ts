import { createPersistedStore, type Setter } from "../frame/persistedStore";

export type PanelWord = "one" | "two" | "three";
export type SlotWord = "one" | "two" | "three" | "four" | "five" | "six";
export type PanelColorField<P extends PanelWord = PanelWord> =
  `chart_${P}_series_${SlotWord}_color_picker_color`;

export const SLOT_WORDS: readonly SlotWord[] = ["one", "two", "three", "four", "five", "six"];

const SHARED_COLORS = ["#4caf50", "#9c27b0", "#ffeb3b", "#f44336", "#2196f3"];
// Each panel's sixth series has its own colour.
const SIXTH_COLOR: Record<PanelWord, string> = { one: "#003", two: "#6f3", three: "#ee96f3" };

const capital = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

export function panelColorStorageKey(panel: PanelWord): string {
  return `chart_${panel}_color_selector_changer`;
}

export function panelColorField<P extends PanelWord>(panel: P, slot: SlotWord): PanelColorField<P> {
  return `chart_${panel}_series_${slot}_color_picker_color`;
}

export function panelColorSetterName(panel: PanelWord, slot: SlotWord): `set${string}` {
  return `setChart${capital(panel)}Series${capital(slot)}ColorPickerColor`;
}

export function panelColorDefaults<P extends PanelWord>(panel: P): Record<PanelColorField<P>, string> {
  const colors = [...SHARED_COLORS, SIXTH_COLOR[panel]];
  return Object.fromEntries(SLOT_WORDS.map((slot, i) => [panelColorField(panel, slot), colors[i]])) as Record<
    PanelColorField<P>,
    string
  >;
}

export type PanelColorState<P extends PanelWord> = Record<PanelColorField<P>, string> &
  Record<`set${string}`, Setter>;

export function createPanelColorStore<P extends PanelWord>(panel: P) {
  const defaults = panelColorDefaults(panel);
  const setters = Object.fromEntries(
    SLOT_WORDS.map((slot) => [panelColorSetterName(panel, slot), panelColorField(panel, slot)]),
  ) as Record<`set${string}`, PanelColorField<P>>;
  return createPersistedStore({
    name: panelColorStorageKey(panel),
    defaults,
    setters,
    // Colours are kept as the picker gives them.
    asIs: Object.values(setters),
  });
}

export const useChartOneColorStore = createPanelColorStore("one");
export const useChartTwoColorStore = createPanelColorStore("two");
export const useChartThreeColorStore = createPanelColorStore("three");
