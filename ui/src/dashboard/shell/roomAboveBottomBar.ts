// The room an element has from its top down to the dashboard's bottom bar, which covers the window's last
// 40 px. The chart panels' plot and the right column size themselves by it, so a short screen
// (1366 × 768) sees their lower part instead of having it run under the bar.
import { useEffect, useState, type RefObject } from "react";
import { visualRect } from "./floatingZoom";

const BOTTOM_BAR = 40;

/** Room in the element's own CSS pixels (the page may be zoomed), kept within min … max. */
export function roomAboveBottomBar(element: HTMLElement, min: number, max: number): number {
  // Boxes as drawn: the bar has a CSS zoom of its own, which WebKitGTK's boxes leave out.
  const rect = visualRect(element);
  const scale = element.offsetHeight > 0 ? rect.height / element.offsetHeight : 1;
  const barElement = document.querySelector(".shell-bottom-bar");
  const bar = barElement ? visualRect(barElement).top : undefined;
  const room = ((bar ?? window.innerHeight - BOTTOM_BAR * scale) - rect.top) / (scale || 1);
  return Math.round(Math.max(min, Math.min(max, room)));
}

/**
 * Follows `roomAboveBottomBar` of the element behind `ref`, also when the rows above it change height
 * (readouts and menus that appear after the first records); `initial` until the first measurement.
 */
export function useRoomAboveBottomBar<T extends number | undefined>(
  ref: RefObject<HTMLElement | null>,
  min: number,
  max: number,
  initial: T,
): number | T {
  const [height, setHeight] = useState<number | T>(initial);
  useEffect(() => {
    const measure = () => {
      const element = ref.current;
      if (element) setHeight(roomAboveBottomBar(element, min, max));
    };
    const frame = requestAnimationFrame(measure);
    const observer = new ResizeObserver(() => measure());
    observer.observe(document.body);
    window.addEventListener("resize", measure);
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, [ref, min, max]);
  return height;
}
