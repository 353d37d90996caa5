// The hidden window of a dashboard restart: opens a fresh dashboard, then closes itself.
import { useEffect, useRef } from "react";
import { currentWindow } from "../host";
import { openDashboardWindow } from "./restart";
import "./startup.css";

export const DECOIL_OPENS_DASHBOARD_MS = 3000;
export const DECOIL_CLOSES_MS = 5000;

// Counted from when this code loaded, not from mount.
const codeLoadedAt = Date.now();

export default function Decoil() {
  const opened = useRef(false);
  const closed = useRef(false);
  // Settles once the new dashboard exists or could not be made; decoil waits for that before it closes, so
  // the program never ends between the two windows.
  const settled = useRef<Promise<unknown> | null>(null);

  useEffect(() => {
    const open = setTimeout(() => {
      // StrictMode runs effects twice in development; one dashboard only.
      if (opened.current) return;
      opened.current = true;
      const opening = openDashboardWindow("Korvane DashBoard");
      settled.current = opening.created.catch(() => {});
      opening.onCreated((dashboard) => {
        dashboard.maximize().catch((e: unknown) => console.error(`new dashboard: maximize: ${String(e)}`));
        dashboard
          .startDragging()
          .catch((e: unknown) => console.error(`new dashboard: start dragging: ${String(e)}`));
      });
    }, DECOIL_OPENS_DASHBOARD_MS);
    const close = setTimeout(
      () => {
        if (closed.current) return;
        closed.current = true;
        void (settled.current ?? Promise.resolve()).then(() =>
          currentWindow()
            .close()
            .catch((e: unknown) => console.error(`close: ${String(e)}`)),
        );
      },
      Math.max(0, DECOIL_CLOSES_MS - (Date.now() - codeLoadedAt)),
    );
    return () => {
      clearTimeout(open);
      clearTimeout(close);
    };
  }, []);

  return (
    <main className="decoil">
      <h1 className="decoil-text">Please wait...optimizing</h1>
    </main>
  );
}
