// Opening windows by label and acting on them (window.create / window.op).
import { HostError, currentLabel, request } from "./bridge";

export interface WindowOptions {
  url?: string;
  title?: string;
  width?: number;
  height?: number;
  center?: boolean;
  resizable?: boolean;
  maximizable?: boolean;
  minimizable?: boolean;
  maximized?: boolean;
  decorations?: boolean;
  visible?: boolean;
  focus?: boolean;
  transparent?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
}

export class WindowHandle {
  // own: the calling window, sent without a label so the process picks the caller.
  constructor(
    readonly label: string,
    private readonly own = false,
  ) {}

  private op(action: string, value?: unknown): Promise<void> {
    const members: Record<string, unknown> = { action };
    if (!this.own) members.label = this.label;
    if (value !== undefined) members.value = value;
    return request("window.op", members).then(() => undefined);
  }

  show = () => this.op("show");
  hide = () => this.op("hide");
  close = () => this.op("close");
  minimize = () => this.op("minimize");
  maximize = () => this.op("maximize");
  unmaximize = () => this.op("unmaximize");
  startDragging = () => this.op("startDragging");
  setResizable = (resizable: boolean) => this.op("setResizable", resizable);
  setFullscreen = (fullscreen: boolean) => this.op("setFullscreen", fullscreen);
  setSize = (size: { width: number; height: number }) => this.op("setSize", size);
  setZoom = (zoom: number) => this.op("setZoom", zoom);
  setTitle = (title: string) => this.op("setTitle", title);
}

export function getWindow(label: string): WindowHandle {
  return new WindowHandle(label);
}

export function currentWindow(): WindowHandle {
  return new WindowHandle(currentLabel(), true);
}

export interface WindowCreation {
  readonly window: WindowHandle;
  // Settles once: with the window when it exists, with a HostError (the process's text) when it could not be made.
  readonly created: Promise<WindowHandle>;
  // Each handler runs at most once, also when attached after the outcome is known.
  onCreated(handler: (window: WindowHandle) => void): void;
  onFailed(handler: (error: string) => void): void;
}

export function createWindow(label: string, options: WindowOptions = {}): WindowCreation {
  const window = new WindowHandle(label);
  const created = request("window.create", { label, options }).then(() => window);
  // Openers that only attach handlers must not leave an unhandled rejection behind.
  created.catch(() => {});
  return {
    window,
    created,
    onCreated: (handler) => {
      created.then(handler, () => {});
    },
    onFailed: (handler) => {
      created.catch((error: unknown) => handler(error instanceof HostError ? error.message : String(error)));
    },
  };
}
