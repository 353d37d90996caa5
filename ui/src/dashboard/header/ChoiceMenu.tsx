// The "▼" menu in a box's corner: lists the choices and stores the one picked.
import { Menu } from "../shell/Menu";
import "./liveStatus.css";

export interface Choice {
  value: string;
  text: string;
}

export interface ChoiceMenuProps {
  choices: readonly Choice[];
  current: unknown;
  onChoose(value: string): void;
  /** names the menu for tests and assistive technology */
  name: string;
}

export function ChoiceMenu({ choices, current, onChoose, name }: ChoiceMenuProps) {
  return (
    <Menu
      className="ls-menu"
      label="▼"
      triggerClassName="ls-menu-toggle"
      triggerProps={{ "aria-label": `${name} menu`, "data-menu": name }}
      listLabel={name}
      placement="bottom-end"
      variant="dark"
      entries={choices.map((choice) => ({
        label: choice.text,
        radio: true,
        checked: choice.value === current,
        onSelect: () => onChoose(choice.value),
      }))}
    />
  );
}

export default ChoiceMenu;
