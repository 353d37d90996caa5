// Page-wide parts that jsdom lacks and the pages' libraries expect when they load.

// uPlot reads the device pixel ratio through a media query as soon as it is imported.
window.matchMedia ??= (query: string) =>
  ({
    matches: false,
    media: query,
    onchange: null,
    addEventListener() {},
    removeEventListener() {},
    addListener() {},
    removeListener() {},
    dispatchEvent: () => false,
  }) as unknown as MediaQueryList;

// Panels watch their size.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

// jsdom draws nothing: a 2D context that takes every call and property and draws nothing, so screens with
// canvases mount (what they draw is checked in Chromium by the end-to-end tests).
function inertContext(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const state: Record<PropertyKey, unknown> = { canvas };
  return new Proxy(state, {
    get(target, key) {
      if (key in target) return target[key];
      if (key === "measureText") return () => ({ width: 0 });
      if (key === "getImageData" || key === "createImageData")
        return (_x: number, _y: number, w = 1, h = 1) => ({
          width: w,
          height: h,
          data: new Uint8ClampedArray(w * h * 4),
        });
      if (key === "getLineDash") return () => [];
      return () => inertContext(canvas);
    },
    set(target, key, value) {
      target[key] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
}
HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement) {
  return inertContext(this);
} as unknown as typeof HTMLCanvasElement.prototype.getContext;

// uPlot builds its lines as Path2D objects.
globalThis.Path2D ??= class {
  constructor() {
    return new Proxy(this, {
      get: (target, key) => (key in target ? target[key as keyof typeof target] : () => {}),
    });
  }
} as unknown as typeof Path2D;
