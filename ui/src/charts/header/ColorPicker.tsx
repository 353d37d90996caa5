// The colour picker of the header and strip boxes: the 36 swatches of Part 5.7, no transparency. Choosing a
// swatch calls `onChange`; a click outside or Escape closes it.
import { useEffect, useRef } from "react";
import { COLOR_SWATCHES } from "../liveStatus";
import "./liveStatus.css";

export interface ColorPickerProps {
  color?: string;
  width?: number;
  onChange(color: string): void;
  onClose(): void;
}

export function ColorPicker({ color, width = 140, onChange, onClose }: ColorPickerProps) {
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const outside = (event: MouseEvent) => {
      if (ref.current && !ref.current.contains(event.target as Node)) onClose();
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("mousedown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("mousedown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [onClose]);

  return (
    <div className="ls-picker" ref={ref} style={{ width }} role="dialog" aria-label="Colour">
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
  );
}

export default ColorPicker;
