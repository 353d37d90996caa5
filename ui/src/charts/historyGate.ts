// The history-in-progress flag shared by the three panels: set when Chart One asks for history, cleared when
// the answer has been applied, when the worker says it found nothing, or 10 s after the request whatever
// happens (a lost answer must not stop live plotting for good). Live records are not plotted while it is set.

export const HISTORY_TIMEOUT_MS = 10_000;

export interface GateTimers {
  setTimeout(handler: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const WINDOW_TIMERS: GateTimers = {
  setTimeout: (handler, ms) => setTimeout(handler, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class HistoryGate {
  private busy = false;
  private timer: unknown = null;

  constructor(private readonly timers: GateTimers = WINDOW_TIMERS) {}

  get inProgress(): boolean {
    return this.busy;
  }

  /** A request went out: set, and cleared again after the time-out. */
  begin(): void {
    this.busy = true;
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.busy = false;
    }, HISTORY_TIMEOUT_MS);
  }

  /** The flag from an answer or a notice. */
  set(value: boolean): void {
    this.busy = value;
  }

  dispose(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }
}
