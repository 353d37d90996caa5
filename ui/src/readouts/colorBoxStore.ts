import { createPersistedStore } from "../frame/persistedStore";

export const COLOR_BOX_STORAGE_KEY = "color-box-storage-storage";

export const COLOR_BOX_DEFAULTS = {
  holeDepthColorBox: "#FD0E35",
  tvdColorBox: "#00FF00",
  bitDepthColorBox: "#0A7E8C",
  lagDepthColorBox: "#8F47B3",
  blockPositionColorBox: "#FFFF31",
  totalGasColorBox: "#C45100",
  cardChangerThreeColorBox: "#C45100",
  cardChangerFourColorBox: "#C45100",
  cardChangerFiveColorBox: "#C45100",
  cardChangerSixColorBox: "#C45100",
  manyCard1ColorBox: "#fa06ec",
  manyCard2ColorBox: "#0023b8",
  manyCard3ColorBox: "#C45100",
  manyCard4ColorBox: "#f50422",
  manyCard5ColorBox: "#00FF00",
  manyCard6ColorBox: "#F4CE14",
  manyCard7ColorBox: "#FFFF31",
  manyCard8ColorBox: "#1a8011",
  manyCard9ColorBox: "#dd93fd",
  manyCard10ColorBox: "#4cf09d",
  manyCard11ColorBox: "#999999",
  manyCard12ColorBox: "#194D33",
};

export type ColorBoxData = typeof COLOR_BOX_DEFAULTS;
export type ColorBoxField = keyof ColorBoxData;
export const COLOR_BOX_FIELDS = Object.keys(COLOR_BOX_DEFAULTS) as ColorBoxField[];

type SetterName<F extends string> = F extends "tvdColorBox" ? "setTVDColorBox" : `set${Capitalize<F>}`;

export function colorBoxSetterName<F extends ColorBoxField>(field: F): SetterName<F> {
  const name =
    field === "tvdColorBox" ? "setTVDColorBox" : `set${field.charAt(0).toUpperCase()}${field.slice(1)}`;
  return name as SetterName<F>;
}

const SETTERS = Object.fromEntries(COLOR_BOX_FIELDS.map((field) => [colorBoxSetterName(field), field])) as {
  [F in ColorBoxField as SetterName<F>]: F;
};

export function createColorBoxStore() {
  return createPersistedStore({
    name: COLOR_BOX_STORAGE_KEY,
    defaults: COLOR_BOX_DEFAULTS,
    setters: SETTERS,
  });
}

export const useColorBoxStore = createColorBoxStore();
