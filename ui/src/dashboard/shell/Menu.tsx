// The dashboard's drop-down menus (bars, "▼" choice menus, card and gauge menus) on Floating UI: entries,
// check marks, separators and nested sub-menus. Floating UI keeps each list on screen (flipping at the edges,
// scrolling when it is taller than the room it has), moves focus into it, and closes it on Escape or a press
// outside; arrow keys, Home/End and typing a label's first letters move between entries. Menus are plain data
// (`MenuEntry[]`), so a new entry is one more object in a list.
import {
  FloatingFocusManager,
  FloatingList,
  FloatingNode,
  FloatingPortal,
  FloatingTree,
  autoUpdate,
  flip,
  offset,
  safePolygon,
  shift,
  size,
  useClick,
  useDismiss,
  useFloating,
  useFloatingNodeId,
  useFloatingParentNodeId,
  useFloatingTree,
  useHover,
  useInteractions,
  useListItem,
  useListNavigation,
  useRole,
  useTypeahead,
  type Placement,
} from "@floating-ui/react";
import {
  createContext,
  useContext,
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type HTMLProps,
  type ReactNode,
} from "react";
import { rootZoom, undoRootZoom, zoomedPlatform } from "./floatingZoom";
import "./menu.css";

export type MenuEntry =
  | {
      label: ReactNode;
      title?: string;
      /** a check mark entry (true/false) */
      checked?: boolean;
      /** one of a set of choices: shown checked, announced as a radio entry */
      radio?: boolean;
      onSelect?: () => void;
      submenu?: MenuEntry[];
      submenuTitle?: string;
    }
  | "separator";

export const CHECK_COLOR = "rgba(34,197,94, 1)";

// Room kept between a list and the window edge when it has to scroll.
const EDGE_PADDING = 6;

interface MenuContextValue {
  getItemProps: (props?: HTMLProps<HTMLElement>) => Record<string, unknown>;
  activeIndex: number | null;
  setHasFocusInside: (focused: boolean) => void;
  isOpen: boolean;
}

const MenuContext = createContext<MenuContextValue | null>(null);

function textOf(label: ReactNode): string {
  if (typeof label === "string" || typeof label === "number") return String(label);
  return "";
}

interface ListProps {
  /** the trigger's content */
  label: ReactNode;
  entries: MenuEntry[];
  title?: string;
  /** where the top-level list opens */
  placement?: Placement;
  triggerClassName?: string;
  triggerProps?: Record<string, unknown>;
  /** names the list for assistive technology and tests */
  listLabel?: string;
  listTitle?: string;
  /** a style for the list (the card menus' black background) */
  variant?: "shell" | "dark";
  role?: "menuitem" | "menuitemcheckbox" | "menuitemradio";
  checked?: boolean;
  onOpenChange?: (open: boolean) => void;
}

function MenuList({
  label,
  entries,
  title,
  placement,
  triggerClassName,
  triggerProps,
  listLabel,
  listTitle,
  variant = "shell",
  role,
  checked,
  onOpenChange,
}: ListProps) {
  const [isOpen, setIsOpen] = useState(false);
  const [hasFocusInside, setHasFocusInside] = useState(false);
  const [activeIndex, setActiveIndex] = useState<number | null>(null);
  const elementsRef = useRef<Array<HTMLElement | null>>([]);
  const labelsRef = useRef<Array<string | null>>([]);
  const parent = useContext(MenuContext);
  const tree = useFloatingTree();
  const nodeId = useFloatingNodeId();
  const parentId = useFloatingParentNodeId();
  const { ref: itemRef, index: itemIndex } = useListItem();
  const nested = parentId != null;

  const open = (next: boolean) => {
    setIsOpen(next);
    onOpenChange?.(next);
  };

  const {
    floatingStyles,
    refs: { setFloating, setReference },
    context,
  } = useFloating<HTMLButtonElement>({
    nodeId,
    open: isOpen,
    onOpenChange: open,
    placement: nested ? "right-start" : (placement ?? "bottom-start"),
    middleware: [
      offset(nested ? { mainAxis: 0, alignmentAxis: -4 } : { mainAxis: 2 }),
      flip({ padding: EDGE_PADDING }),
      shift({ padding: EDGE_PADDING }),
      // A list taller than the room it has scrolls instead of running off the screen.
      size({
        padding: EDGE_PADDING,
        apply({ availableHeight, elements }) {
          elements.floating.style.maxHeight = `${Math.max(80, Math.floor(availableHeight / rootZoom()))}px`;
        },
      }),
      undoRootZoom,
    ],
    whileElementsMounted: autoUpdate,
    platform: zoomedPlatform,
  });

  const hover = useHover(context, {
    enabled: nested,
    delay: { open: 60 },
    handleClose: safePolygon(),
  });
  // A nested trigger only opens on click: hovering has usually opened it already, and a click must not close it.
  const click = useClick(context, { toggle: !nested, ignoreMouse: false });
  const menuRole = useRole(context, { role: "menu" });
  const dismiss = useDismiss(context, { bubbles: true });
  const navigation = useListNavigation(context, {
    listRef: elementsRef,
    activeIndex,
    nested,
    onNavigate: setActiveIndex,
  });
  const typeahead = useTypeahead(context, {
    listRef: labelsRef,
    onMatch: isOpen ? setActiveIndex : undefined,
    activeIndex,
  });
  const { getReferenceProps, getFloatingProps, getItemProps } = useInteractions([
    hover,
    click,
    menuRole,
    dismiss,
    navigation,
    typeahead,
  ]);

  // A chosen entry anywhere in the tree closes every list; opening one list closes its siblings.
  useEffect(() => {
    if (!tree) return;
    const closeAll = () => open(false);
    const siblingOpened = (event: { nodeId: string; parentId: string | null }) => {
      if (event.nodeId !== nodeId && event.parentId === parentId) open(false);
    };
    tree.events.on("click", closeAll);
    tree.events.on("menuopen", siblingOpened);
    return () => {
      tree.events.off("click", closeAll);
      tree.events.off("menuopen", siblingOpened);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tree, nodeId, parentId]);

  useEffect(() => {
    if (isOpen && tree) tree.events.emit("menuopen", { parentId, nodeId });
  }, [tree, isOpen, nodeId, parentId]);

  const trigger = nested ? (
    <button
      type="button"
      ref={(node) => {
        setReference(node);
        itemRef(node);
      }}
      role={role ?? "menuitem"}
      aria-checked={checked}
      title={title}
      tabIndex={parent?.activeIndex === itemIndex ? 0 : -1}
      data-open={isOpen ? "" : undefined}
      data-nested=""
      data-focus-inside={hasFocusInside ? "" : undefined}
      className="menu-entry"
      {...getReferenceProps(
        parent?.getItemProps({
          onFocus() {
            setHasFocusInside(false);
            parent?.setHasFocusInside(true);
          },
          onClick() {
            // Opens, never closes: the pointer passing over it has usually opened it already.
            open(true);
          },
        }),
      )}
    >
      <span className="menu-check" aria-hidden="true" />
      <span className="menu-label">{label}</span>
      <span className="menu-arrow" aria-hidden="true">
        ▸
      </span>
    </button>
  ) : (
    <button
      type="button"
      ref={setReference}
      title={title}
      className={triggerClassName}
      data-open={isOpen ? "" : undefined}
      {...triggerProps}
      {...getReferenceProps()}
    >
      {label}
    </button>
  );

  return (
    <FloatingNode id={nodeId}>
      {trigger}
      <MenuContext.Provider
        value={{ activeIndex, setActiveIndex, getItemProps, setHasFocusInside, isOpen } as MenuContextValue}
      >
        <FloatingList elementsRef={elementsRef} labelsRef={labelsRef}>
          {isOpen && (
            <FloatingPortal>
              <FloatingFocusManager
                context={context}
                modal={false}
                initialFocus={nested ? -1 : 0}
                returnFocus={!nested}
              >
                <div
                  ref={setFloating}
                  className={`menu-list menu-list-${variant}`}
                  style={floatingStyles as CSSProperties}
                  aria-label={listLabel}
                  title={listTitle}
                  {...getFloatingProps()}
                >
                  {entries.map((entry, i) =>
                    entry === "separator" ? (
                      <div key={`s${i}`} role="separator" className="menu-separator" />
                    ) : entry.submenu ? (
                      <MenuList
                        key={i}
                        label={entry.label}
                        title={entry.title}
                        entries={entry.submenu}
                        listTitle={entry.submenuTitle}
                        variant={variant}
                        role={entry.checked === undefined ? undefined : "menuitemcheckbox"}
                        checked={entry.checked}
                      />
                    ) : (
                      <MenuItem key={i} entry={entry} />
                    ),
                  )}
                </div>
              </FloatingFocusManager>
            </FloatingPortal>
          )}
        </FloatingList>
      </MenuContext.Provider>
    </FloatingNode>
  );
}

function MenuItem({ entry }: { entry: Exclude<MenuEntry, "separator"> }) {
  const menu = useContext(MenuContext);
  const { ref, index } = useListItem({ label: textOf(entry.label) || null });
  const tree = useFloatingTree();
  const role = entry.radio ? "menuitemradio" : entry.checked === undefined ? "menuitem" : "menuitemcheckbox";
  return (
    <button
      type="button"
      ref={ref}
      role={role}
      aria-checked={entry.radio ? entry.checked === true : entry.checked}
      title={entry.title}
      className="menu-entry"
      tabIndex={menu?.activeIndex === index ? 0 : -1}
      {...menu?.getItemProps({
        onClick() {
          tree?.events.emit("click");
          entry.onSelect?.();
        },
        onFocus() {
          menu.setHasFocusInside(true);
        },
      })}
    >
      <span className="menu-check" style={{ color: CHECK_COLOR }} aria-hidden="true">
        {entry.checked ? "✓" : ""}
      </span>
      <span className="menu-label">{entry.label}</span>
    </button>
  );
}

export interface MenuProps {
  /** the trigger's content */
  label: ReactNode;
  title?: string;
  entries: MenuEntry[];
  className?: string;
  /** opens upwards (the bottom bar) */
  up?: boolean;
  /** where the list opens; `up` is the short form of "top-start" */
  placement?: Placement;
  triggerClassName?: string;
  /** extra attributes of the trigger (aria-label, data-*) */
  triggerProps?: Record<string, unknown>;
  listLabel?: string;
  variant?: "shell" | "dark";
}

/** A trigger button and its drop-down list. */
export function Menu({
  label,
  title,
  entries,
  className,
  up = false,
  placement,
  triggerClassName = "shell-menu-button",
  triggerProps,
  listLabel,
  variant,
}: MenuProps) {
  const parentId = useFloatingParentNodeId();
  const list = (
    <MenuList
      label={label}
      title={title}
      entries={entries}
      placement={placement ?? (up ? "top-start" : "bottom-start")}
      triggerClassName={triggerClassName}
      triggerProps={{ "aria-haspopup": "menu", ...triggerProps }}
      listLabel={listLabel}
      variant={variant}
    />
  );
  // Each top-level menu is a tree of its own, so choosing in one never closes another.
  return (
    <div className={className ?? "shell-menu"}>
      {parentId === null ? <FloatingTree>{list}</FloatingTree> : list}
    </div>
  );
}
