// Floating UI under a CSS zoom on the page's root element (how the browser backend zooms a window): the
// trigger's box is measured in the window's pixels but the popover's own size in the page's pixels, and the
// position is applied in the page's pixels, so popovers landed short of their triggers. `zoomedPlatform` gives
// the popover's size in the window's pixels too, and `undoRootZoom` (last in the middleware) turns the result
// back into the page's pixels. In a window zoomed by its web view the root has no zoom and both do nothing.
import { platform, type Middleware, type Platform } from "@floating-ui/react";

/** The CSS zoom of the page's root element; 1 when it has none. */
export function rootZoom(): number {
  if (typeof document === "undefined") return 1;
  const zoom = Number.parseFloat(getComputedStyle(document.documentElement).zoom);
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}

export const zoomedPlatform: Platform = {
  ...platform,
  async getDimensions(element) {
    const size = await platform.getDimensions(element);
    const zoom = rootZoom();
    return { width: size.width * zoom, height: size.height * zoom };
  },
};

/** Last in a middleware list: the position in the page's own pixels. */
export const undoRootZoom: Middleware = {
  name: "undoRootZoom",
  fn({ x, y }) {
    const zoom = rootZoom();
    return zoom === 1 ? {} : { x: x / zoom, y: y / zoom };
  },
};
