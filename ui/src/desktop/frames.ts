// Draws the program's windows as frames on this one page, with the decorations a desktop gives: title bar
// buttons, raise on click and a strip of open windows. A frame's iframe is created once per open window and
// never reloaded by later state changes: the page inside keeps running.
import {
  TITLE_BAR_HEIGHT,
  WINDOW_STRIP_HEIGHT,
  dialogCountOf,
  frameUrl,
  initialPosition,
  type DecorationAction,
  type Point,
  type WindowState,
} from "./state";

interface Frame {
  box: HTMLDivElement;
  bar: HTMLDivElement;
  title: HTMLSpanElement;
  buttons: Record<"minimize" | "maximize" | "close", HTMLButtonElement>;
  iframe: HTMLIFrameElement;
  position: Point;
  moved: boolean; // by the user: a centred frame then stays where it was put
  dialogs: number; // dialogs open in the frame's page
  state: WindowState;
}

const TOP_LAYER = 100000;
// A dialog stands above every window, always-on-top ones included, as a modal dialog of the desktop does.
const DIALOG_LAYER = 2 * TOP_LAYER;
const STRIP_LAYER = 3 * TOP_LAYER;

/** Asks the program to do what a window manager's decoration does (close, minimise, restore...). */
export type DecorationSender = (label: string, action: DecorationAction) => void;

export class Desktop {
  private readonly frames = new Map<string, Frame>();
  private cascade = 0;
  private raise = 1; // z-order among ordinary frames; the last one clicked goes on top

  private readonly strip: HTMLDivElement;

  constructor(
    private readonly root: HTMLElement,
    private readonly token: string,
    private readonly send: DecorationSender,
  ) {
    this.strip = document.createElement("div");
    this.strip.className = "farnook-window-strip";
    this.strip.setAttribute("role", "toolbar");
    this.strip.setAttribute("aria-label", "Open windows");
    this.strip.style.cssText =
      `position:absolute;left:0;right:0;bottom:0;height:${WINDOW_STRIP_HEIGHT}px;z-index:${STRIP_LAYER};` +
      "display:flex;gap:4px;align-items:center;padding:0 6px;box-sizing:border-box;overflow:hidden;" +
      "background:#11151a;border-top:1px solid #3a4552;font:12px system-ui,sans-serif";
    root.append(this.strip);
    window.addEventListener("message", (event) => this.onPageMessage(event));
  }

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
    this.drawStrip();
  }

  // A page in a frame says how many dialogs it has open (ui/src/host/dialogs.ts).
  private onPageMessage(event: MessageEvent): void {
    if (event.origin !== window.location.origin) return;
    const count = dialogCountOf(event.data);
    if (count === null) return;
    for (const frame of this.frames.values()) {
      if (frame.iframe.contentWindow !== event.source) continue;
      frame.dialogs = count;
      if (count > 0) this.bringToFront(frame);
      this.layout(frame);
    }
  }

  // One button per window the user can see or has minimised; hidden windows are the program's own.
  private drawStrip(): void {
    const shown = [...this.frames.values()].filter((f) => f.state.visible);
    this.strip.style.display = shown.length > 0 ? "flex" : "none";
    this.strip.replaceChildren(
      ...shown.map((frame) => {
        const w = frame.state;
        const button = document.createElement("button");
        button.type = "button";
        button.dataset.label = w.label;
        button.dataset.minimized = String(w.minimized);
        button.textContent = w.title || w.label;
        button.title = w.minimized ? `Restore ${w.title || w.label}` : w.title || w.label;
        button.style.cssText =
          "max-width:220px;height:24px;padding:0 10px;overflow:hidden;white-space:nowrap;text-overflow:ellipsis;" +
          "border:1px solid #3a4552;border-radius:3px;cursor:pointer;font:inherit;" +
          (w.minimized
            ? "background:#1d2229;color:#9aa7b4;font-style:italic"
            : "background:#2b3440;color:#e8edf2");
        button.addEventListener("click", () => {
          this.bringToFront(frame);
          if (w.minimized) this.send(w.label, "show");
        });
        return button;
      }),
    );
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
    // The pages are dark, as is the desktop behind them: an edge tells one window from what lies under it.
    box.style.outline = "1px solid #56626f";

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
    title.style.flex = "1 1 auto";
    title.style.overflow = "hidden";
    title.style.whiteSpace = "nowrap";
    title.style.textOverflow = "ellipsis";
    const buttons = {
      minimize: this.decorationButton(w.label, "minimize", "Minimise", "\u2013"),
      maximize: this.decorationButton(w.label, "maximize", "Maximise", "\u25a1"),
      close: this.decorationButton(w.label, "close", "Close", "\u00d7"),
    };
    bar.append(title, buttons.minimize, buttons.maximize, buttons.close);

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
      buttons,
      iframe,
      position: initialPosition(w, w.center ? 0 : this.cascade++, this.viewport()),
      moved: false,
      dialogs: 0,
      state: w,
    };
    iframe.addEventListener("load", () => {
      this.applyZoom(frame);
      this.raiseOnClickInside(frame);
    });
    box.addEventListener("pointerdown", () => this.bringToFront(frame), true);
    this.enableDragging(frame);
    this.frames.set(w.label, frame);
    // A window opens in front of those already open, as on a desktop.
    this.bringToFront(frame);
    return frame;
  }

  private decorationButton(
    label: string,
    action: DecorationAction,
    name: string,
    glyph: string,
  ): HTMLButtonElement {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "farnook-frame-button";
    button.dataset.action = action;
    button.setAttribute("aria-label", name);
    button.title = name;
    button.textContent = glyph;
    button.style.cssText =
      "flex:none;width:28px;height:22px;margin-left:2px;padding:0;border:0;border-radius:3px;cursor:pointer;" +
      "background:transparent;color:inherit;font:15px/22px system-ui,sans-serif";
    button.addEventListener("mouseenter", () => {
      button.style.background = button.dataset.action === "close" ? "#c42b1c" : "#3e4a58";
    });
    button.addEventListener("mouseleave", () => (button.style.background = "transparent"));
    // A press on a button is no start of a drag of the title bar.
    button.addEventListener("pointerdown", (e) => e.stopPropagation());
    button.addEventListener("click", () => this.send(label, button.dataset.action as DecorationAction));
    return button;
  }

  // Clicks inside a frame's page never reach this document; the page is ours (same origin), so listen there.
  private raiseOnClickInside(frame: Frame): void {
    try {
      frame.iframe.contentWindow?.addEventListener("pointerdown", () => this.bringToFront(frame), true);
    } catch {
      // Navigated elsewhere: nothing of ours to listen to.
    }
  }

  private viewport() {
    return { width: window.innerWidth, height: window.innerHeight - WINDOW_STRIP_HEIGHT };
  }

  private layout(frame: Frame): void {
    const w = frame.state;
    const { box, bar, title, iframe } = frame;
    const filling = w.maximized || w.fullscreen;
    if (w.center && !frame.moved && !filling) frame.position = initialPosition(w, 0, this.viewport());

    // A window with a dialog open shows, whatever its state: the dialog must be answerable.
    box.style.display = (w.visible && !w.minimized) || frame.dialogs > 0 ? "flex" : "none";
    box.dataset.dialogs = String(frame.dialogs);
    box.style.boxShadow = w.fullscreen ? "none" : "0 4px 18px rgba(0, 0, 0, 0.45)";
    box.style.outlineStyle = filling ? "none" : "solid";
    const showBar = w.decorations && !w.fullscreen;
    bar.style.display = showBar ? "flex" : "none";
    bar.style.cursor = filling ? "default" : "move";
    title.textContent = w.title;
    iframe.title = w.title;
    const { maximize } = frame.buttons;
    maximize.style.display = w.resizable || w.maximized ? "" : "none";
    maximize.dataset.action = w.maximized ? "unmaximize" : "maximize";
    maximize.textContent = w.maximized ? "\u2750" : "\u25a1";
    maximize.title = w.maximized ? "Restore" : "Maximise";
    maximize.setAttribute("aria-label", maximize.title);
    if (filling) {
      // Fullscreen covers the whole page; maximised leaves the strip of windows reachable.
      box.style.left = "0";
      box.style.top = "0";
      box.style.width = "100vw";
      box.style.height = w.fullscreen ? "100vh" : `calc(100vh - ${WINDOW_STRIP_HEIGHT}px)`;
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
    const layer =
      frame.dialogs > 0 ? DIALOG_LAYER : frame.state.alwaysOnTop || frame.state.fullscreen ? TOP_LAYER : 0;
    frame.box.style.zIndex = String(layer + z);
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
