// The browser backend's desktop: one page that shows every window of the program as a frame.
import { Desktop } from "./frames";
import { bridgeUrl, parseStateFrame } from "./state";

const RECONNECT_MS = 2000;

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
  const desktop = new Desktop(root, token);

  const connect = () => {
    const socket = new WebSocket(bridgeUrl(window.location.host, token));
    socket.addEventListener("open", () => notice(root, null));
    socket.addEventListener("message", (e) => {
      if (typeof e.data !== "string") return;
      const windows = parseStateFrame(e.data);
      if (windows) desktop.update(windows);
    });
    socket.addEventListener("close", () => {
      notice(root, "Korvane Farnook is not reachable; trying again...");
      window.setTimeout(connect, RECONNECT_MS);
    });
  };
  connect();
}

start();
