// The "▼" menu in a box's corner: lists the choices and stores the one picked.
import { useCallback, useRef, useState } from "react";
import { useDismiss } from "../shell/useDismiss";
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
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);

  useDismiss(open, ref, close);

  return (
    <div className="ls-menu" ref={ref}>
      <button
        type="button"
        className="ls-menu-toggle"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={`${name} menu`}
        data-menu={name}
        onClick={() => setOpen((o) => !o)}
      >
        ▼
      </button>
      {open && (
        <ul className="ls-menu-list" role="menu" aria-label={name}>
          {choices.map((choice) => (
            <li key={choice.value} role="none">
              <button
                type="button"
                role="menuitemradio"
                aria-checked={choice.value === current}
                className="ls-menu-item"
                onClick={() => {
                  onChoose(choice.value);
                  setOpen(false);
                }}
              >
                {choice.text}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export default ChoiceMenu;
