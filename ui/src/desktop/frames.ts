// Draws the program's windows as frames on this one page. A frame's iframe is created once per open
// window and never reloaded by later state changes: the page inside keeps running.
import { TITLE_BAR_HEIGHT, frameUrl, initialPosition, type Point, type WindowState } from "./state";

interface Frame {
  box: HTMLDivElement;
  bar: HTMLDivElement;
  title: HTMLSpanElement;
  iframe: HTMLIFrameElement;
  position: Point;
  moved: boolean; // by the user: a centred frame then stays where it was put
  state: WindowState;
}

const TOP_LAYER = 100000;

export class Desktop {
  private readonly frames = new Map<string, Frame>();
  private cascade = 0;
  private raise = 1; // z-order among ordinary frames; the last one clicked goes on top

  constructor(
    private readonly root: HTMLElement,
    private readonly token: string,
  ) {}

  update(windows: WindowState[]): void {
    const open = new Set(windows.map((w) => w.label));
    for (const [label, frame] of this.frames) {
      if (!open.has(label)) {
        frame.box.remove();
        this.frames.delete(label);
      }
    }
    for (const w of windows) {
      const frame = this.frames.get(w.label) ?? this.create(w);
      frame.state = w;
      this.layout(frame);
    }
  }

  private create(w: WindowState): Frame {
    const box = document.createElement("div");
    box.className = "farnook-frame";
    box.dataset.label = w.label;
    box.style.position = "absolute";
    box.style.display = "flex";
    box.style.flexDirection = "column";
    box.style.background = "#fff";
    box.style.boxShadow = "0 4px 18px rgba(0, 0, 0, 0.45)";

    const bar = document.createElement("div");
    bar.className = "farnook-title-bar";
    bar.style.height = `${TITLE_BAR_HEIGHT}px`;
    bar.style.flex = "none";
    bar.style.display = "flex";
    bar.style.alignItems = "center";
    bar.style.padding = "0 10px";
    bar.style.background = "#2b3440";
    bar.style.color = "#e8edf2";
    bar.style.font = "13px system-ui, sans-serif";
    bar.style.cursor = "move";
    bar.style.userSelect = "none";
    bar.style.touchAction = "none";
    const title = document.createElement("span");
    title.style.overflow = "hidden";
    title.style.whiteSpace = "nowrap";
    title.style.textOverflow = "ellipsis";
    bar.append(title);

    const iframe = document.createElement("iframe");
    iframe.id = `window-${w.label}`;
    iframe.name = `window-${w.label}`;
    iframe.dataset.label = w.label;
    iframe.title = w.title;
    iframe.style.border = "0";
    iframe.style.flex = "1 1 auto";
    iframe.style.width = "100%";
    iframe.style.minHeight = "0";
    iframe.style.display = "block";
    iframe.src = frameUrl(w.label, this.token);

    box.append(bar, iframe);
    this.root.append(box);

    const frame: Frame = {
      box,
      bar,
      title,
      iframe,
      position: initialPosition(w, w.center ? 0 : this.cascade++, this.viewport()),
      moved: false,
      state: w,
    };
    iframe.addEventListener("load", () => this.applyZoom(frame));
    box.addEventListener("pointerdown", () => this.bringToFront(frame), true);
    this.enableDragging(frame);
    this.frames.set(w.label, frame);
    return frame;
  }

  private viewport() {
    return { width: window.innerWidth, height: window.innerHeight };
  }

  private layout(frame: Frame): void {
    const w = frame.state;
    const { box, bar, title, iframe } = frame;
    const filling = w.maximized || w.fullscreen;
    if (w.center && !frame.moved && !filling) frame.position = initialPosition(w, 0, this.viewport());

    box.style.display = w.visible && !w.minimized ? "flex" : "none";
    box.style.boxShadow = w.fullscreen ? "none" : "0 4px 18px rgba(0, 0, 0, 0.45)";
    const showBar = w.decorations && !w.fullscreen;
    bar.style.display = showBar ? "flex" : "none";
    bar.style.cursor = filling ? "default" : "move";
    title.textContent = w.title;
    iframe.title = w.title;
    if (filling) {
      box.style.left = "0";
      box.style.top = "0";
      box.style.width = "100vw";
      box.style.height = "100vh";
    } else {
      box.style.left = `${frame.position.left}px`;
      box.style.top = `${frame.position.top}px`;
      box.style.width = `${w.width}px`;
      box.style.height = `${w.height + (showBar ? TITLE_BAR_HEIGHT : 0)}px`;
    }
    this.applyLayer(frame);
    this.applyZoom(frame);
  }

  private applyLayer(frame: Frame): void {
    const z = Number(frame.box.dataset.z ?? "0");
    frame.box.style.zIndex = String(frame.state.alwaysOnTop || frame.state.fullscreen ? TOP_LAYER + z : z);
  }

  private bringToFront(frame: Frame): void {
    frame.box.dataset.z = String(this.raise++);
    this.applyLayer(frame);
  }

  // The frame's page is ours (same origin), so its root element can take the zoom directly.
  private applyZoom(frame: Frame): void {
    try {
      const root = frame.iframe.contentDocument?.documentElement;
      if (root) root.style.setProperty("zoom", frame.state.zoom === 1 ? "" : String(frame.state.zoom));
    } catch {
      // Not loaded yet, or navigated elsewhere: the load listener tries again.
    }
  }

  private enableDragging(frame: Frame): void {
    const { bar } = frame;
    let start: { x: number; y: number; left: number; top: number } | null = null;
    bar.addEventListener("pointerdown", (e) => {
      if (e.button !== 0 || frame.state.maximized || frame.state.fullscreen) return;
      start = { x: e.clientX, y: e.clientY, left: frame.position.left, top: frame.position.top };
      bar.setPointerCapture(e.pointerId);
      e.preventDefault();
    });
    bar.addEventListener("pointermove", (e) => {
      if (!start) return;
      // Keep the title bar reachable: never above the page or past its left edge.
      frame.position = {
        left: Math.max(-frame.state.width + 60, start.left + e.clientX - start.x),
        top: Math.max(0, start.top + e.clientY - start.y),
      };
      frame.moved = true;
      frame.box.style.left = `${frame.position.left}px`;
      frame.box.style.top = `${frame.position.top}px`;
    });
    const stop = (e: PointerEvent) => {
      if (!start) return;
      start = null;
      if (bar.hasPointerCapture(e.pointerId)) bar.releasePointerCapture(e.pointerId);
    };
    bar.addEventListener("pointerup", stop);
    bar.addEventListener("pointercancel", stop);
  }
}
