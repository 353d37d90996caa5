// Closing a popup (menu, colour picker) on a press outside it or on Escape.
import { useEffect, type RefObject } from "react";

export function useDismiss(
  active: boolean,
  inside: RefObject<HTMLElement | null>,
  dismiss: () => void,
): void {
  useEffect(() => {
    if (!active) return;
    const outside = (event: Event) => {
      if (inside.current && !inside.current.contains(event.target as Node)) dismiss();
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === "Escape") dismiss();
    };
    document.addEventListener("mousedown", outside, true);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("mousedown", outside, true);
      document.removeEventListener("keydown", escape);
    };
  }, [active, inside, dismiss]);
}
