// The dashboard window's in-window event hub: named events with one optional argument, delivered at once to
// every handler in subscription order.
export type EmitterHandler = (arg?: unknown) => void;

export class DashboardEmitter {
  private readonly handlers = new Map<string, Set<EmitterHandler>>();

  /** Subscribes; the returned function unsubscribes. */
  on(event: string, handler: EmitterHandler): () => void {
    let set = this.handlers.get(event);
    if (!set) this.handlers.set(event, (set = new Set()));
    set.add(handler);
    return () => this.off(event, handler);
  }

  off(event: string, handler: EmitterHandler): void {
    const set = this.handlers.get(event);
    if (!set) return;
    set.delete(handler);
    if (set.size === 0) this.handlers.delete(event);
  }

  emit(event: string, arg?: unknown): void {
    // A copy, so handlers that unsubscribe while running do not skip others.
    for (const handler of [...(this.handlers.get(event) ?? [])]) {
      try {
        handler(arg);
      } catch (error) {
        // One failing panel must not keep the others from the event.
        console.error(`[dashboardEmitter] - a ${event} handler failed:`, error);
      }
    }
  }
}

export function createDashboardEmitter(): DashboardEmitter {
  return new DashboardEmitter();
}

/** The window's one hub. */
export const dashboardEmitter = createDashboardEmitter();
