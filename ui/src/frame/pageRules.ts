// Behaviour every window shares: no browser context menu, and window dragging from [data-drag-region].
import { currentWindow } from "../host";

const INTERACTIVE =
  "button, input, textarea, select, option, a[href], label, [contenteditable], [role=button]";

export function isDragStart(event: MouseEvent): boolean {
  if (event.button !== 0 || !(event.target instanceof Element)) return false;
  const region = event.target.closest("[data-drag-region]");
  if (!region) return false;
  // Controls inside a drag region keep their own clicks.
  const control = event.target.closest(INTERACTIVE);
  return !control || !region.contains(control) || control === region;
}

export function installPageRules(target: Window = window): () => void {
  const noMenu = (event: Event) => event.preventDefault();
  const noMenuKey = (event: KeyboardEvent) => {
    if (event.key === "ContextMenu") event.preventDefault();
  };
  const drag = (event: MouseEvent) => {
    if (!isDragStart(event)) return;
    // A drag that cannot start (no process) is nothing the user needs to hear about.
    currentWindow()
      .startDragging()
      .catch(() => {});
  };
  target.addEventListener("contextmenu", noMenu, { capture: true });
  target.addEventListener("keydown", noMenuKey, { capture: true });
  target.addEventListener("mousedown", drag);
  return () => {
    target.removeEventListener("contextmenu", noMenu, { capture: true });
    target.removeEventListener("keydown", noMenuKey, { capture: true });
    target.removeEventListener("mousedown", drag);
  };
}
