import type { BackendKind, Transport } from "../../ui/src/host";

// Stands in for the process: records what the page sends and lets a test answer.
export class FakeTransport implements Transport {
  sent: Record<string, unknown>[] = [];
  onFrame: (frame: string | ArrayBuffer) => void = () => {};
  onLost: () => void = () => {};

  constructor(
    readonly kind: BackendKind = "browser",
    readonly label = "dashboard",
  ) {}

  send(text: string): void {
    this.sent.push(JSON.parse(text) as Record<string, unknown>);
  }

  last(): Record<string, unknown> {
    return this.sent[this.sent.length - 1];
  }

  reply(id: unknown, ok: unknown): void {
    this.onFrame(JSON.stringify({ v: 2, id, ok }));
  }

  fail(id: unknown, error: string): void {
    this.onFrame(JSON.stringify({ v: 2, id, error }));
  }

  event(event: string, payload: unknown): void {
    this.onFrame(JSON.stringify({ v: 2, event, payload }));
  }
}
