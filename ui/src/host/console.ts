// Copies every console line to the process log, so what a page prints ends up next to the process's own.
import { notify } from "./bridge";

const LEVELS = { log: "log", info: "info", warn: "warning", error: "error" } as const;

function describe(value: unknown): string {
  if (typeof value === "string") return value;
  if (value instanceof Error) return value.stack ?? `${value.name}: ${value.message}`;
  if (typeof value === "object" && value !== null) {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

const wrapped = new WeakSet<Console>();

export function installConsoleForwarding(target: Console = console): void {
  if (wrapped.has(target)) return;
  wrapped.add(target);
  let forwarding = false;
  for (const method of Object.keys(LEVELS) as (keyof typeof LEVELS)[]) {
    const original = target[method].bind(target);
    target[method] = (...args: unknown[]) => {
      original(...args);
      // Whatever the bridge prints while sending a line must not be sent again.
      if (forwarding) return;
      forwarding = true;
      try {
        notify("log", { level: LEVELS[method], message: args.map(describe).join(" ") });
      } catch {
        // Logging must never break the caller.
      } finally {
        forwarding = false;
      }
    };
  }
}
