// Message, confirmation and save-file dialogs: native ones through the GTK backend, drawn inside the page
// otherwise (the browser backend has no native dialogs; the texts are the same).
import { backendKind, request } from "./bridge";

export type DialogType = "info" | "warning" | "error";

export interface ConfirmOptions {
  title?: string;
  type?: DialogType;
  okLabel?: string;
  cancelLabel?: string;
}

export interface MessageOptions {
  title?: string;
  type?: DialogType;
  okLabel?: string;
}

export async function confirm(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  const { title = "", type = "info", okLabel = "Ok", cancelLabel = "Cancel" } = options;
  if (backendKind() === "gtk") {
    return (await request("dialog.confirm", { message, title, type, okLabel, cancelLabel })) === true;
  }
  return (await pageDialog(message, title, type, [okLabel, cancelLabel])) === 0;
}

export async function message(text: string, options: MessageOptions = {}): Promise<void> {
  const { title = "", type = "info", okLabel = "Ok" } = options;
  if (backendKind() === "gtk") {
    await request("dialog.message", { message: text, title, type, okLabel });
    return;
  }
  await pageDialog(text, title, type, [okLabel]);
}

export interface SaveFileOptions {
  title?: string;
  /** file name offered */
  suggestedName: string;
}

/**
 * Asks where to save a file: the desktop's file chooser (which asks before replacing a file), or in the browser
 * backend a path typed into the page, "~/" standing for the home folder of the computer running Farnook.
 * Resolves with the path, or null when cancelled.
 */
export async function saveFilePath(options: SaveFileOptions): Promise<string | null> {
  const { title = "Save As", suggestedName } = options;
  if (backendKind() === "gtk") {
    const path = await request("dialog.save", { title, suggestedName });
    return typeof path === "string" && path !== "" ? path : null;
  }
  const input = document.createElement("input");
  input.type = "text";
  input.className = "host-dialog-input";
  input.value = `~/${suggestedName}`;
  input.spellcheck = false;
  input.setAttribute("aria-label", "File path");
  const answer = await pageDialog(
    "Save to this file on the computer running Farnook:",
    title,
    "info",
    ["Save", "Cancel"],
    input,
  );
  const path = input.value.trim();
  return answer === 0 && path !== "" ? path : null;
}

let dialogCount = 0;
let openDialogs = 0;

// In the browser backend a window is a frame of the desktop page, which must lift it above every other window
// while it shows a dialog (ui/src/desktop/frames.ts).
function tellDesktop(): void {
  if (window.parent === window) return;
  try {
    window.parent.postMessage({ farnookDialogs: openDialogs }, window.location.origin);
  } catch {
    // The desktop page is gone: there is nothing to lift.
  }
}

// Draws a modal dialog over the page; resolves with the index of the button clicked. Escape counts as the
// last button (Cancel, or Ok for a message); Enter in the input counts as the first.
function pageDialog(
  text: string,
  title: string,
  type: DialogType,
  buttons: string[],
  input?: HTMLInputElement,
): Promise<number> {
  return new Promise((resolve) => {
    const id = `farnook-dialog-${++dialogCount}`;
    const overlay = document.createElement("div");
    overlay.className = "host-dialog-overlay";

    const dialog = document.createElement("div");
    dialog.className = "host-dialog";
    dialog.dataset.type = type;
    dialog.setAttribute("role", type === "info" ? "dialog" : "alertdialog");
    dialog.setAttribute("aria-modal", "true");
    dialog.setAttribute("aria-describedby", `${id}-message`);

    if (title) {
      const heading = document.createElement("h2");
      heading.id = `${id}-title`;
      heading.className = "host-dialog-title";
      heading.textContent = title;
      dialog.setAttribute("aria-labelledby", heading.id);
      dialog.append(heading);
    }
    const body = document.createElement("p");
    body.id = `${id}-message`;
    body.className = "host-dialog-message";
    // textContent, never markup: the text may come from the feed or the process.
    body.textContent = text;
    dialog.append(body);
    if (input) {
      input.addEventListener("keydown", (event) => {
        if (event.key === "Enter") finish(0);
      });
      dialog.append(input);
    }

    const row = document.createElement("div");
    row.className = "host-dialog-buttons";
    const finish = (index: number) => {
      if (!overlay.isConnected) return;
      overlay.remove();
      openDialogs -= 1;
      tellDesktop();
      document.removeEventListener("keydown", onKey, true);
      resolve(index);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && overlay.isConnected) {
        event.preventDefault();
        finish(buttons.length - 1);
      }
    };
    const elements = buttons.map((label, index) => {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = label;
      button.addEventListener("click", () => finish(index));
      return button;
    });
    row.append(...elements);
    dialog.append(row);
    overlay.append(dialog);
    document.body.append(overlay);
    openDialogs += 1;
    tellDesktop();
    document.addEventListener("keydown", onKey, true);
    (input ?? elements[0])?.focus();
  });
}
