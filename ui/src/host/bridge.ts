// Request/reply matching and event dispatch over whichever transport this page has.
import { columnSetMarker, readColumnSet, splitBinaryFrame } from "./columns";
import { PROTOCOL_VERSION, parseIncoming, type IncomingFrame } from "./protocol";
import { detectTransport, type BackendKind, type Transport } from "./transport";

// A request the process refused or could not carry out; message is the process's error text as sent.
export class HostError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "HostError";
  }

  // String(error) gives the plain text, as pages show it.
  override toString(): string {
    return this.message;
  }
}

type Pending = { resolve: (value: unknown) => void; reject: (error: HostError) => void };
type Handler = (payload: unknown) => void;

class BridgeClient {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly listeners = new Map<string, Set<Handler>>();

  constructor(readonly transport: Transport) {
    transport.onFrame = (text) => this.receive(text);
    transport.onLost = () => this.dropPending();
  }

  // Notifications whose text is made after the task that sent them (`notifyLater`), in order. Any other
  // frame sends them first, so the process sees every frame in the order the page sent it.
  private readonly later: Array<{ op: string; members: () => Record<string, unknown> }> = [];

  notifyLater(op: string, members: () => Record<string, unknown>): void {
    this.later.push({ op, members });
    if (this.later.length === 1) queueMicrotask(() => this.sendLater());
  }

  sendLater(): void {
    for (const { op, members } of this.later.splice(0)) {
      try {
        this.notify(op, members());
      } catch (error) {
        console.error(`bridge: ${op} could not be sent:`, error);
      }
    }
  }

  request(op: string, members: Record<string, unknown> = {}): Promise<unknown> {
    this.sendLater();
    const id = this.nextId++;
    const text = JSON.stringify({ ...members, v: PROTOCOL_VERSION, id, op });
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      try {
        this.transport.send(text);
      } catch (error) {
        this.pending.delete(id);
        reject(new HostError(error instanceof Error ? error.message : String(error)));
      }
    });
  }

  // A frame without an id: the process never answers it.
  notify(op: string, members: Record<string, unknown>): void {
    this.sendLater();
    try {
      this.transport.send(JSON.stringify({ ...members, v: PROTOCOL_VERSION, op }), true);
    } catch {
      // Nowhere to send it (no process); the caller has nothing to do about that.
    }
  }

  listen(event: string, handler: Handler): () => void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    // Each registration is its own entry, so the same function listened twice is removed one at a time.
    const entry: Handler = (payload) => handler(payload);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  private receive(raw: string | ArrayBuffer): void {
    let frame: IncomingFrame | null;
    let text = typeof raw === "string" ? raw : "";
    try {
      const binary = typeof raw === "string" ? null : splitBinaryFrame(raw);
      if (binary) text = binary.text;
      frame = parseIncoming(text);
      if (frame?.kind === "event") {
        const payload = frame.payload as { data?: unknown } | null;
        const marker = columnSetMarker(payload?.data);
        if (marker !== null && payload)
          payload.data = readColumnSet(
            marker,
            binary ? { buffer: raw as ArrayBuffer, byteOffset: binary.bytesAt } : undefined,
          );
        else if (binary) frame = null; // a binary frame carries a column set or nothing this page reads
      }
    } catch (error) {
      console.warn(`bridge: ignored a frame this page cannot read (${String(error)})`);
      return;
    }
    if (!frame) {
      console.warn(`bridge: ignored a frame this page cannot read: ${text.slice(0, 200)}`);
      return;
    }
    if (frame.kind === "event") {
      for (const handler of [...(this.listeners.get(frame.event) ?? [])]) {
        try {
          handler(frame.payload);
        } catch (error) {
          console.error(`bridge: a "${frame.event}" handler failed:`, error);
        }
      }
      return;
    }
    const waiting = this.pending.get(frame.id);
    if (!waiting) return;
    this.pending.delete(frame.id);
    if (frame.kind === "error") waiting.reject(new HostError(frame.error));
    else waiting.resolve(frame.ok);
  }

  // The connection dropped: replies to requests already sent will not come. They are not sent again, as
  // the process may already have acted on them (a second window.create would be refused or duplicated).
  private dropPending(): void {
    const lost = [...this.pending.values()];
    this.pending.clear();
    for (const p of lost) p.reject(new HostError("connection to the Farnook process lost before it replied"));
  }
}

let client: BridgeClient | null = null;
let generation = 0;

function bridge(): BridgeClient {
  client ??= new BridgeClient(detectTransport());
  return client;
}

// Replaces the transport (unit tests hand in a fake one). Pending requests and listeners are dropped.
export function setTransport(transport: Transport): void {
  client = new BridgeClient(transport);
  generation++;
}

// Changes whenever the transport is replaced, so modules that listen once can listen again.
export function bridgeGeneration(): number {
  return generation;
}

export function backendKind(): BackendKind {
  return bridge().transport.kind;
}

export function currentLabel(): string {
  return bridge().transport.label;
}

export function request(op: string, members?: Record<string, unknown>): Promise<unknown> {
  return bridge().request(op, members);
}

export function notify(op: string, members: Record<string, unknown>): void {
  bridge().notify(op, members);
}

/**
 * A notification whose members are made once the current task's own work is done (or before the next frame
 * this page sends, whichever comes first): a live record's copies for other windows are encoded after the
 * record has been drawn here.
 */
export function notifyLater(op: string, members: () => Record<string, unknown>): void {
  bridge().notifyLater(op, members);
}

/** Sends the notifications `notifyLater` holds now, instead of at the end of the task. */
export function sendLaterNow(): void {
  client?.sendLater();
}

export function listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  return bridge().listen(event, handler as Handler);
}

// Runs a named host command (docs/commands.md).
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return request("command", { name, args }) as Promise<T>;
}

// Tells the process that this window's page (re)started, so workers and bus memberships of an earlier
// page of the same window end.
export function announcePageStart(): void {
  notify("page.start", {});
}
