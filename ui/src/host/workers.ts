// Native workers, used as web Workers are (docs/workers.md): started by kind in the process, each on its own
// thread; messages in with postMessage, out through onmessage; errors through onerror.
import { bridgeGeneration, listen, notify, request } from "./bridge";

type WorkerPayload = { worker: number; data?: unknown; message?: string };

const byId = new Map<number, NativeWorker>();
let listening = -1; // the bridge generation listened on

function ensureListening(): void {
  if (listening === bridgeGeneration()) return;
  listening = bridgeGeneration();
  listen<WorkerPayload>("worker.message", (p) => byId.get(p.worker)?.receive(p.data));
  listen<WorkerPayload>("worker.error", (p) => byId.get(p.worker)?.fail(p.message ?? "worker error"));
  listen<WorkerPayload>("worker.closed", (p) => byId.get(p.worker)?.ended());
}

export class NativeWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  private id: number | null = null;
  private terminated = false;
  private readonly waiting: unknown[] = [];

  constructor(readonly kind: string) {
    ensureListening();
    request("worker.start", { kind }).then(
      (id) => {
        if (typeof id !== "number") return this.fail(`worker ${kind}: no id`);
        if (this.terminated) {
          notify("worker.terminate", { worker: id });
          return;
        }
        this.id = id;
        byId.set(id, this);
        for (const data of this.waiting.splice(0)) notify("worker.post", { worker: id, data });
      },
      (error: unknown) => this.fail(String(error)),
    );
  }

  // Messages sent before the worker exists are kept and sent in order once it does.
  postMessage(data: unknown): void {
    if (this.terminated) return;
    if (this.id === null) this.waiting.push(structuredClone(data));
    else notify("worker.post", { worker: this.id, data });
  }

  terminate(): void {
    if (this.terminated) return;
    this.terminated = true;
    this.waiting.length = 0;
    if (this.id !== null) {
      byId.delete(this.id);
      notify("worker.terminate", { worker: this.id });
    }
  }

  receive(data: unknown): void {
    if (this.terminated) return;
    this.onmessage?.(new MessageEvent("message", { data }));
  }

  fail(message: string): void {
    if (this.terminated) return;
    if (this.onerror) this.onerror(new ErrorEvent("error", { message }));
    else console.error(`worker ${this.kind}: ${message}`);
  }

  // The worker closed itself: like a web worker, it simply stops answering.
  ended(): void {
    if (this.id !== null) byId.delete(this.id);
  }
}

export function startWorker(kind: string): NativeWorker {
  return new NativeWorker(kind);
}
