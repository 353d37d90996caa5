// The colour picker of the header and strip boxes: the 36 swatches, no transparency. Choosing a
// swatch calls `onChange`; a click outside or Escape closes it.
import { useRef } from "react";
import { useDismiss } from "../shell/useDismiss";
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

  useDismiss(true, ref, onClose);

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
