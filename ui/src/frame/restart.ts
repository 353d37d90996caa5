// Opening the welcome and dashboard windows, and replacing the dashboard by a fresh one through the hidden
// decoil window.
import { createWindow, currentWindow, type WindowCreation } from "../host";

export const DECOIL_CLOSES_DASHBOARD_MS = 2000;

function logFailure(what: string) {
  return (error: unknown) => console.error(`[restart] - ${what}: ${String(error)}`);
}

// As tall as the welcome screen with its form open (Welcome.tsx), so no empty band is left under it.
export const WELCOME_WINDOW_SIZE = { width: 600, height: 470 };

// Both openers of the welcome screen (the playback choice, the partner presentation): a fixed, centred window.
export function openWelcomeWindow(buttons: { minimizable: boolean; maximizable: boolean }): WindowCreation {
  return createWindow("welcome", {
    url: "./../index.html",
    title: "Welcome",
    ...WELCOME_WINDOW_SIZE,
    maximized: false,
    maximizable: buttons.maximizable,
    minimizable: buttons.minimizable,
    resizable: false,
    center: true,
  });
}

// Both openers of the dashboard: screen-sized, frameless. Before the created event the new window is also
// asked to start dragging and to take the screen's size.
export function openDashboardWindow(title: string): WindowCreation {
  const size = { width: window.screen.width, height: window.screen.height };
  const opening = createWindow("dashboard", {
    url: "./../index.html",
    title,
    ...size,
    decorations: false,
    center: true,
    resizable: true,
    focus: true,
  });
  opening.window.startDragging().catch(logFailure("dashboard: start dragging"));
  opening.window.setSize(size).catch(logFailure("dashboard: set size"));
  opening.onFailed((error) => console.error("An error occurred: " + error));
  return opening;
}

let reloading = false;

// Called from the dashboard ("Reload", the memory refresh). The dashboard closes itself only once decoil
// exists: without it, closing the last window would end the program.
export function reloadDashboard(): void {
  if (reloading) return;
  reloading = true;
  const opening = createWindow("decoil", {
    url: "./../index.html",
    title: "Decoil",
    width: 200,
    height: 100,
    decorations: false,
    center: true,
    visible: false,
  });
  const asked = Date.now();
  opening.onCreated(() => {
    const wait = Math.max(0, DECOIL_CLOSES_DASHBOARD_MS - (Date.now() - asked));
    setTimeout(() => {
      currentWindow().close().catch(logFailure("dashboard: close"));
    }, wait);
  });
  opening.onFailed((error) => {
    reloading = false;
    console.error("An error occurred: " + error);
  });
}
