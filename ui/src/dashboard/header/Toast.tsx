// The dashboard's notices, bottom centre, newest at the top; each goes after its time (3,000 ms), counted only
// while the pointer is not on it, or by its close icon.
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import type { StoreApi } from "zustand/vanilla";
import { dismissToast, toastStore, type ToastItem, type ToastState } from "./toastStore";
import "./liveStatus.css";

function ToastView({ item, store }: { item: ToastItem; store: StoreApi<ToastState> }) {
  const [hovered, setHovered] = useState(false);
  const remaining = useRef(item.duration);

  useEffect(() => {
    if (hovered) return;
    const started = Date.now();
    const timer = setTimeout(() => dismissToast(item.id, store), remaining.current);
    return () => {
      clearTimeout(timer);
      remaining.current = Math.max(0, remaining.current - (Date.now() - started));
    };
  }, [hovered, item.id, store]);

  return (
    <div
      className={`ls-toast ls-toast-${item.variant}`}
      role="alert"
      data-toast={item.id}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <span className="ls-toast-text">{item.text}</span>
      <button
        type="button"
        className="ls-toast-close"
        aria-label="Close"
        title="Close"
        onClick={() => dismissToast(item.id, store)}
      >
        ×
      </button>
    </div>
  );
}

/** Mount once in the dashboard; shows what `showToast` (and the logger connection notice) puts up. */
export function Toaster({ store = toastStore }: { store?: StoreApi<ToastState> }) {
  const toasts = useStore(store, (s) => s.toasts);
  if (toasts.length === 0) return null;
  return (
    <div className="ls-toaster" aria-live="assertive">
      {toasts.map((t) => (
        <ToastView key={t.id} item={t} store={store} />
      ))}
    </div>
  );
}

export default Toaster;
