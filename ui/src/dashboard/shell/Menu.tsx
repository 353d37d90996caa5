// A small drop-down menu for the dashboard's bars: entries, check marks, separators and one level of
// sub-menus. Plain DOM roles (menu, menuitem) so keyboard users and tests find entries by their text.
import { useCallback, useRef, useState, type ReactNode } from "react";
import { useDismiss } from "./useDismiss";

export type MenuEntry =
  | {
      label: ReactNode;
      title?: string;
      checked?: boolean;
      onSelect?: () => void;
      submenu?: MenuEntry[];
      submenuTitle?: string;
    }
  | "separator";

export const CHECK_COLOR = "rgba(34,197,94, 1)";

function Entries({ entries, close }: { entries: MenuEntry[]; close: () => void }) {
  const [openSub, setOpenSub] = useState<number | null>(null);
  return (
    <ul className="shell-menu-list" role="menu">
      {entries.map((entry, i) =>
        entry === "separator" ? (
          <li key={i} role="separator" className="shell-menu-separator" />
        ) : (
          <li
            key={i}
            role="none"
            className="shell-menu-entry"
            onMouseEnter={() => setOpenSub(entry.submenu ? i : null)}
          >
            <button
              type="button"
              role={entry.checked === undefined ? "menuitem" : "menuitemcheckbox"}
              aria-checked={entry.checked}
              title={entry.title}
              aria-haspopup={entry.submenu ? "menu" : undefined}
              aria-expanded={entry.submenu ? openSub === i : undefined}
              onClick={() => {
                if (entry.submenu) {
                  // Hovering has usually opened it already: a click must not close it again.
                  setOpenSub(i);
                  return;
                }
                close();
                entry.onSelect?.();
              }}
            >
              <span className="shell-menu-check" style={{ color: CHECK_COLOR }} aria-hidden="true">
                {entry.checked ? "✓" : ""}
              </span>
              <span className="shell-menu-label">{entry.label}</span>
              {entry.submenu ? (
                <span className="shell-menu-arrow" aria-hidden="true">
                  ▸
                </span>
              ) : null}
            </button>
            {entry.submenu && openSub === i ? (
              <div className="shell-submenu" title={entry.submenuTitle}>
                <Entries entries={entry.submenu} close={close} />
              </div>
            ) : null}
          </li>
        ),
      )}
    </ul>
  );
}

export function Menu({
  label,
  title,
  entries,
  className,
  up = false,
}: {
  label: ReactNode;
  title?: string;
  entries: MenuEntry[];
  className?: string;
  /** opens upwards (the bottom bar) */
  up?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(open, root, close);
  return (
    <div className={`shell-menu ${className ?? ""} ${up ? "shell-menu-up" : ""}`} ref={root}>
      <button
        type="button"
        className="shell-menu-button"
        title={title}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        {label}
      </button>
      {open ? (
        <div className="shell-menu-popup">
          <Entries entries={entries} close={() => setOpen(false)} />
        </div>
      ) : null}
    </div>
  );
}
