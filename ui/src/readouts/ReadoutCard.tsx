// One live value card: the grid's cards and the top bar's card changers. The value in the card's colour over a
// bar with label and unit; a "▼" menu chooses the parameter, a right-click toggles the colour picker.
import { memo, useCallback, useMemo } from "react";
import { useChartConfigStore } from "../charts/chartConfigStore";
import { useLiveValuesStore } from "../history/liveValuesStore";
import { Menu, type MenuEntry } from "../dashboard/shell/Menu";
import { useColorBoxPicker } from "../dashboard/header/ColorPicker";
import { useLabel } from "../dashboard/header/hooks";
import type { ColorBoxField } from "./colorBoxStore";
import { useLiveRecordStore, type WellRecord } from "./liveRecord";
import { ReadoutValue } from "./ReadoutValue";
import {
  CARD_CHANGER_MENU,
  CARD_MENU,
  cardDisplay,
  cardLabelKey,
  isDisplayable,
  type CardKind,
  type MenuGroup,
} from "./cardRules";
import { readableOn, textColorOn } from "./readoutLook";
import "./readouts.css";

/** The parameter menu of a card as menu entries: one submenu per group, the plain group in the list itself. */
export function cardMenuEntries(
  groups: readonly MenuGroup[],
  current: string,
  choose: (key: string) => void,
): MenuEntry[] {
  return groups.flatMap((group): MenuEntry[] => {
    const entries: MenuEntry[] = group.entries.map((e) => ({
      label: e.caption,
      radio: true,
      checked: e.key === current,
      onSelect: () => choose(e.key),
    }));
    const list: MenuEntry[] = group.title === null ? entries : [{ label: group.title, submenu: entries }];
    return group.dividerAfter ? [...list, "separator"] : list;
  });
}

export interface ReadoutCardProps {
  kind: CardKind;
  /** the chart configuration field that holds the card's parameter key */
  keyField: string;
  colorField: ColorBoxField;
  /** names the card for tests and assistive technology ("card 3", "card changer Four") */
  name: string;
}

type AnyState = Record<string, unknown>;

function CardBody({ parameter, color, kind }: { parameter: string; color: string; kind: CardKind }) {
  const unitSystem = String(useLiveValuesStore((s) => s.current_unit));
  const gasUnit = useChartConfigStore((s) => s.gas_unit);
  // The unit follows the choices, not the record: the value itself is written by ReadoutValue.
  const unit = useLiveRecordStore((s) => cardDisplay(s.record, parameter, unitSystem, gasUnit).unit);
  const textOf = useCallback(
    (record: WellRecord | null) => cardDisplay(record, parameter, unitSystem, gasUnit).text,
    [parameter, unitSystem, gasUnit],
  );
  const label = useLabel(cardLabelKey(parameter));
  return (
    <>
      <div className="card-value-line">
        <ReadoutValue
          parameter={parameter}
          textOf={textOf}
          color={readableOn(color, kind === "grid" ? "black" : "white")}
        />
      </div>
      <div
        className="card-label-bar"
        style={{ background: color, color: textColorOn(color) }}
        title={`${label} (${unit})`}
      >
        {label} ({unit})
      </div>
    </>
  );
}

export const ReadoutCard = memo(function ReadoutCard({ kind, keyField, colorField, name }: ReadoutCardProps) {
  const parameter = useChartConfigStore((s) => String((s as unknown as AnyState)[keyField] ?? ""));
  const { color, ref, onContextMenu, picker } = useColorBoxPicker(colorField, 200);
  const entries = useMemo(
    () =>
      cardMenuEntries(kind === "grid" ? CARD_MENU : CARD_CHANGER_MENU, parameter, (key) => {
        const setter = (useChartConfigStore.getState() as unknown as AnyState)[
          `set${keyField.charAt(0).toUpperCase()}${keyField.slice(1)}`
        ];
        if (typeof setter === "function") (setter as (v: string) => void)(key);
      }),
    [kind, parameter, keyField],
  );
  return (
    <div
      className={kind === "grid" ? "card card-grid" : "card card-changer"}
      data-card={name}
      data-parameter={parameter}
      ref={ref}
      onContextMenu={onContextMenu}
    >
      <Menu
        className="card-menu"
        label="▼"
        triggerClassName="card-menu-toggle"
        triggerProps={{ "aria-label": `${name} menu`, "data-menu": name }}
        listLabel={`${name} parameter`}
        placement="bottom-end"
        variant="dark"
        entries={entries}
      />
      {isDisplayable(kind, parameter) ? <CardBody parameter={parameter} color={color} kind={kind} /> : null}
      {picker}
    </div>
  );
});
