// In-window notices (toasts) of the dashboard: a small stack, newest first. `Toast.tsx` draws it.
import { createStore, type StoreApi } from "zustand/vanilla";

export type ToastVariant = "danger" | "info" | "success" | "warning";

export interface ToastItem {
  id: number;
  text: string;
  variant: ToastVariant;
  /** how long it stays, in ms, not counting time under the pointer */
  duration: number;
}

export interface ToastState {
  toasts: ToastItem[];
}

/** How long a notice stays unless the pointer rests on it. */
export const TOAST_DURATION_MS = 3_000;

export function createToastStore(): StoreApi<ToastState> {
  return createStore<ToastState>(() => ({ toasts: [] }));
}

/** The window's notices. */
export const toastStore = createToastStore();

let nextId = 1;

/** Shows a notice at the top of the stack; answers its id. */
export function showToast(
  options: { text: string; variant?: ToastVariant; duration?: number },
  store: StoreApi<ToastState> = toastStore,
): number {
  const item: ToastItem = {
    id: nextId++,
    text: options.text,
    variant: options.variant ?? "info",
    duration: options.duration ?? TOAST_DURATION_MS,
  };
  store.setState((s) => ({ toasts: [item, ...s.toasts] }));
  return item.id;
}

export function dismissToast(id: number, store: StoreApi<ToastState> = toastStore): void {
  store.setState((s) => ({ toasts: s.toasts.filter((t) => t.id !== id) }));
}
