// How frames travel between this page and the process: the GTK message handler, the browser backend's
// WebSocket, or nothing at all (plain dev server).
export type BackendKind = "gtk" | "browser" | "none";

export interface Transport {
  readonly kind: BackendKind;
  // This window's label, known as soon as the page starts.
  readonly label: string;
  // Sends one frame. Throws when the frame cannot be handed over at all.
  // A lossy frame (a log line) may be dropped when the queue is full.
  send(text: string, lossy?: boolean): void;
  // Set by the bridge client: a frame from the process (binary frames only from the browser backend).
  onFrame: (frame: string | ArrayBuffer) => void;
  // Set by the bridge client: frames already sent may never be answered (the connection dropped).
  onLost: () => void;
}

declare global {
  interface Window {
    __FARNOOK__?: { label?: string; backend?: string };
    __farnookReceive?: (text: string) => void;
    webkit?: { messageHandlers?: { farnook?: { postMessage(text: string): void } } };
  }
}

export const NO_HOST_ERROR = "no Farnook process behind this page (opened outside the program)";

class GtkTransport implements Transport {
  readonly kind = "gtk";
  onFrame: (frame: string | ArrayBuffer) => void = () => {};
  onLost: () => void = () => {};

  constructor(readonly label: string) {
    // The process evaluates __farnookReceive(text) in the page for every frame it sends.
    window.__farnookReceive = (text: string) => this.onFrame(text);
  }

  send(text: string): void {
    const handler = window.webkit?.messageHandlers?.farnook;
    if (!handler) throw new Error("the farnook message handler is missing from this web view");
    handler.postMessage(text);
  }
}

const MAX_QUEUED = 2000;
const FIRST_RETRY_MS = 250;
const LAST_RETRY_MS = 5000;

export class BrowserTransport implements Transport {
  readonly kind = "browser";
  onFrame: (frame: string | ArrayBuffer) => void = () => {};
  onLost: () => void = () => {};
  private socket: WebSocket | null = null;
  private queue: { text: string; lossy: boolean }[] = [];
  private retryMs = FIRST_RETRY_MS;

  constructor(
    readonly label: string,
    private readonly url: string,
    private readonly makeSocket: (url: string) => WebSocket = (u) => new WebSocket(u),
  ) {
    this.connect();
  }

  send(text: string, lossy = false): void {
    if (this.socket?.readyState === WebSocket.OPEN) {
      this.socket.send(text);
      return;
    }
    if (this.queue.length >= MAX_QUEUED) {
      // Keep requests; drop the oldest log line, or this one if only requests are waiting.
      const oldLog = this.queue.findIndex((f) => f.lossy);
      if (oldLog >= 0) this.queue.splice(oldLog, 1);
      else if (lossy) return;
    }
    this.queue.push({ text, lossy });
  }

  private connect(): void {
    const socket = this.makeSocket(this.url);
    socket.binaryType = "arraybuffer"; // column sets (docs/bridge.md)
    this.socket = socket;
    socket.onopen = () => {
      opened = true;
      this.retryMs = FIRST_RETRY_MS;
      const waiting = this.queue;
      this.queue = [];
      for (const frame of waiting) socket.send(frame.text);
    };
    socket.onmessage = (event: MessageEvent) => {
      if (typeof event.data === "string" || event.data instanceof ArrayBuffer) this.onFrame(event.data);
    };
    let opened = false;
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      // Only a socket that was open carried frames; requests still queued go out on the next one.
      if (opened) this.onLost();
      const delay = this.retryMs;
      this.retryMs = Math.min(this.retryMs * 2, LAST_RETRY_MS);
      setTimeout(() => this.connect(), delay);
    };
  }
}

class NoTransport implements Transport {
  readonly kind = "none";
  readonly label = "main";
  onFrame: (frame: string | ArrayBuffer) => void = () => {};
  onLost: () => void = () => {};

  send(): void {
    throw new Error(NO_HOST_ERROR);
  }
}

export function bridgeUrl(host: string, label: string, token: string): string {
  return `ws://${host}/bridge?${new URLSearchParams({ label, token }).toString()}`;
}

export function detectTransport(): Transport {
  const injected = window.__FARNOOK__;
  if (injected) return new GtkTransport(injected.label ?? "main");
  const query = new URLSearchParams(window.location.search);
  const token = query.get("token");
  if (token !== null) {
    const label = query.get("label") ?? "";
    return new BrowserTransport(label, bridgeUrl(window.location.host, label, token));
  }
  return new NoTransport();
}
