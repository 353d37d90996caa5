// The browser backend's desktop: one page that shows every window of the program as a frame.
import { Desktop } from "./frames";
import { bridgeUrl, decorationFrame, parseStateFrame } from "./state";

const RECONNECT_MS = 2000;
const NOT_REACHABLE_NOTICE =
  "Korvane Farnook is not reachable; trying again... If it was started again, open the new address it printed.";
const RESTARTED_NOTICE =
  "Korvane Farnook was restarted: this address is no longer valid. Open the new address the program printed in its output.";

function notice(root: HTMLElement, text: string | null): void {
  let box = document.getElementById("desktop-notice");
  if (text === null) {
    box?.remove();
    return;
  }
  if (!box) {
    box = document.createElement("div");
    box.id = "desktop-notice";
    box.setAttribute("role", "status");
    box.style.cssText =
      "position:fixed;left:50%;top:16px;transform:translateX(-50%);z-index:2147483647;padding:8px 14px;" +
      "background:#5c1f1f;color:#fff;font:14px system-ui,sans-serif;border-radius:4px";
    root.append(box);
  }
  box.textContent = text;
}

function start(): void {
  const root = document.getElementById("desktop") ?? document.body;
  document.documentElement.style.height = "100%";
  document.body.style.cssText = "margin:0;height:100%;overflow:hidden;background:#1d2229";
  root.style.cssText = "position:relative;width:100vw;height:100vh;overflow:hidden";
  // Right clicks belong to the program's own menus, not the browser's.
  document.addEventListener("contextmenu", (e) => e.preventDefault());

  const token = new URLSearchParams(window.location.search).get("token") ?? "";
  if (token === "") {
    notice(root, "Open the address the program printed: it carries this run's access token.");
    return;
  }
  let socket: WebSocket | null = null;
  const desktop = new Desktop(root, token, (label, action) => {
    if (socket?.readyState === WebSocket.OPEN) socket.send(decorationFrame(label, action));
  });

  const connect = () => {
    const current = new WebSocket(bridgeUrl(window.location.host, token));
    socket = current;
    let opened = false;
    current.addEventListener("open", () => {
      opened = true;
      notice(root, null);
    });
    current.addEventListener("message", (e) => {
      if (typeof e.data !== "string") return;
      const windows = parseStateFrame(e.data);
      if (windows) desktop.update(windows);
    });
    current.addEventListener("close", () => {
      void (async () => {
        // Refused although the program answers: it was started again, with a new token (and perhaps port).
        if (!opened && (await programAnswers())) {
          notice(root, RESTARTED_NOTICE);
          return;
        }
        notice(root, NOT_REACHABLE_NOTICE);
        window.setTimeout(connect, RECONNECT_MS);
      })();
    });
  };
  connect();
}

// Whether a program answers at this address; the pages themselves need no token.
async function programAnswers(): Promise<boolean> {
  try {
    const response = await fetch("/desktop.html", { method: "HEAD", cache: "no-store" });
    return response.ok;
  } catch {
    return false;
  }
}

start();
