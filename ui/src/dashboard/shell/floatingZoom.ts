// Boxes of elements under a CSS zoom, the same in both web engines.
//
// The browser backend zooms a window by a CSS zoom on the page's root element: Floating UI measures the
// trigger's box in the window's pixels but the popover's own size in the page's pixels, and the position is
// applied in the page's pixels, so popovers landed short of their triggers. `zoomedPlatform` gives the
// popover's size in the window's pixels too, and `undoRootZoom` (last in the middleware) turns the result back
// into the page's pixels. In a window zoomed by its web view the root has no zoom and both do nothing.
//
// The bars and the readout strip are drawn under a CSS zoom of their own (0.8). Chromium's
// getBoundingClientRect gives an element's box as drawn; WebKitGTK's divides it by the CSS zooms of the
// element and its ancestors (the box in the zoomed element's own pixels), so a menu of the bottom bar opened
// below the window's edge and the bar's top seemed 25 % further down than it is. `visualRect` gives the box
// as drawn in both, and `zoomedPlatform` places popovers by it.
import { platform, type Middleware, type Platform } from "@floating-ui/react";

/** The CSS zoom of the page's root element; 1 when it has none. */
export function rootZoom(): number {
  if (typeof document === "undefined") return 1;
  const zoom = Number.parseFloat(getComputedStyle(document.documentElement).zoom);
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}

let rectsInZoomedPixels: boolean | undefined;

/** Whether this engine gives boxes under a CSS zoom in the zoomed pixels (WebKit) rather than as drawn. */
export function boxesIgnoreCssZoom(): boolean {
  if (rectsInZoomedPixels !== undefined) return rectsInZoomedPixels;
  if (typeof document === "undefined" || !document.body) return false;
  const outer = document.createElement("div");
  outer.style.cssText = "position:absolute;left:0;top:0;zoom:0.5;visibility:hidden;pointer-events:none";
  const inner = document.createElement("div");
  inner.style.cssText = "width:100px;height:100px";
  outer.append(inner);
  document.body.append(outer);
  const width = inner.getBoundingClientRect().width;
  outer.remove();
  // As drawn: 50 (or less under a root zoom); in zoomed pixels: 100. Nothing laid out (a test's DOM): 0.
  if (width > 0) rectsInZoomedPixels = width > 75;
  return width > 75;
}

/** The product of the CSS zooms of an element and its ancestors. */
function cssZoomOf(element: Element): number {
  let zoom = 1;
  for (let e: Element | null = element; e; e = e.parentElement) {
    const z = Number.parseFloat(getComputedStyle(e).zoom);
    if (Number.isFinite(z) && z > 0) zoom *= z;
  }
  return zoom;
}

/** An element's box as drawn, in the viewport's CSS pixels, in every engine. */
export function visualRect(element: Element): DOMRect {
  const rect = element.getBoundingClientRect();
  if (!boxesIgnoreCssZoom()) return rect;
  const zoom = cssZoomOf(element);
  return zoom === 1 ? rect : new DOMRect(rect.x * zoom, rect.y * zoom, rect.width * zoom, rect.height * zoom);
}

export const zoomedPlatform: Platform = {
  ...platform,
  async getDimensions(element) {
    const size = await platform.getDimensions(element);
    const zoom = rootZoom();
    return { width: size.width * zoom, height: size.height * zoom };
  },
  async getElementRects(data) {
    const rects = await platform.getElementRects.call(this, data);
    const reference = data.reference;
    if (!(reference instanceof Element) || !boxesIgnoreCssZoom()) return rects;
    const reported = reference.getBoundingClientRect();
    const drawn = visualRect(reference);
    if (drawn === reported) return rects;
    return {
      ...rects,
      reference: {
        x: rects.reference.x + drawn.x - reported.x,
        y: rects.reference.y + drawn.y - reported.y,
        width: drawn.width,
        height: drawn.height,
      },
    };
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
