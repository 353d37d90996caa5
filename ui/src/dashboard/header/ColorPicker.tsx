// The colour picker of the header boxes, cards and card changers: the 36 swatches, no transparency, in a
// popover under its box. Choosing a swatch calls `onChange`; a press outside or Escape closes it.
import {
  FloatingFocusManager,
  FloatingPortal,
  autoUpdate,
  flip,
  offset,
  shift,
  useDismiss,
  useFloating,
  useInteractions,
  useRole,
} from "@floating-ui/react";
import { useCallback, useState, type MouseEvent } from "react";
import { colorBoxSetterName, useColorBoxStore, type ColorBoxField } from "../../readouts/colorBoxStore";
import { COLOR_SWATCHES } from "../liveStatus";
import { undoRootZoom, zoomedPlatform } from "../shell/floatingZoom";
import "./liveStatus.css";

export interface ColorPickerProps {
  color?: string;
  width?: number;
  /** the box the popover hangs under */
  anchor: Element | null;
  onChange(color: string): void;
  onClose(): void;
}

export function ColorPicker({ color, width = 140, anchor, onChange, onClose }: ColorPickerProps) {
  const {
    refs: { setFloating },
    floatingStyles,
    context,
  } = useFloating({
    open: true,
    onOpenChange: (open) => {
      if (!open) onClose();
    },
    elements: { reference: anchor },
    placement: "bottom-start",
    middleware: [offset(2), flip({ padding: 6 }), shift({ padding: 6 }), undoRootZoom],
    whileElementsMounted: autoUpdate,
    platform: zoomedPlatform,
  });
  const { getFloatingProps } = useInteractions([useDismiss(context), useRole(context, { role: "dialog" })]);
  return (
    <FloatingPortal>
      <FloatingFocusManager context={context} modal={false} initialFocus={-1}>
        <div
          ref={setFloating}
          className="ls-picker"
          style={{ ...floatingStyles, width }}
          {...getFloatingProps()}
          aria-label="Colour"
        >
          {COLOR_SWATCHES.map((swatch) => (
            <button
              key={swatch}
              type="button"
              className={`ls-swatch${swatch.toLowerCase() === color?.toLowerCase() ? " ls-swatch-current" : ""}`}
              style={{ background: swatch }}
              title={swatch}
              aria-label={swatch}
              onClick={() => {
                onChange(swatch);
                onClose();
              }}
            />
          ))}
        </div>
      </FloatingFocusManager>
    </FloatingPortal>
  );
}

export default ColorPicker;

/**
 * A box coloured from the colour box store whose right-click toggles the picker under it: spread `ref` and
 * `onContextMenu` on the box and render `picker` inside it.
 */
export function useColorBoxPicker(field: ColorBoxField, width = 140) {
  const color = useColorBoxStore((s) => s[field]);
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const [picking, setPicking] = useState(false);
  const close = useCallback(() => setPicking(false), []);
  const onContextMenu = useCallback((event: MouseEvent) => {
    event.preventDefault();
    setPicking((open) => !open);
  }, []);
  const choose = (next: string) => {
    const store = useColorBoxStore.getState() as unknown as Record<string, (v: unknown) => void>;
    store[colorBoxSetterName(field)](next);
  };
  const picker = picking ? (
    <ColorPicker anchor={anchor} color={color} width={width} onChange={choose} onClose={close} />
  ) : null;
  return { color, ref: setAnchor, onContextMenu, picker };
}
