// Floating UI measures in the window's pixels; a page whose root element carries a CSS zoom (how the browser
// backend zooms a window) places its elements in unzoomed pixels, so every popover would land short of its
// trigger by the zoom factor. This puts the factor back; in a window zoomed by its web view it is 1.
import type { Middleware } from "@floating-ui/react";

/** The CSS zoom of the page's root element; 1 when it has none. */
export function rootZoom(): number {
  if (typeof document === "undefined") return 1;
  const zoom = Number.parseFloat(getComputedStyle(document.documentElement).zoom);
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}

/** Last in a middleware list: the position in the page's own pixels. */
export const undoRootZoom: Middleware = {
  name: "undoRootZoom",
  fn({ x, y }) {
    const zoom = rootZoom();
    return zoom === 1 ? {} : { x: x / zoom, y: y / zoom };
  },
};
