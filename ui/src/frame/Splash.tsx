// The first window: shows progress for a few seconds, opens the playback window, then asks the process to
// close the splash.
import { useEffect, useRef, useState } from "react";
import { createWindow, currentWindow, invoke } from "../host";
import { INITIAL_SPLASH, nextSplashState, splashLine } from "./splashState";

export const SPLASH_TICK_MS = 1000;
export const SPLASH_HANDOVER_MS = 5000;

export default function Splash() {
  const [state, setState] = useState(INITIAL_SPLASH);
  const handedOver = useRef(false);

  useEffect(() => {
    // Created hidden so nothing half-drawn shows.
    currentWindow()
      .show()
      .catch((error: unknown) => console.error(`splash: cannot show its window: ${String(error)}`));

    const tick = setInterval(() => setState((s) => nextSplashState(s)), SPLASH_TICK_MS);
    const handover = setTimeout(() => {
      // StrictMode runs effects twice in development; the window is opened once.
      if (handedOver.current) return;
      handedOver.current = true;
      const opening = createWindow("playbackavailable", {
        url: "./../index.html",
        title: "Korvane® Cloud Playback",
        width: 600,
        height: 350,
        maximized: false,
        maximizable: true,
        minimizable: true,
        resizable: false,
        center: true,
      });
      opening.onCreated(() => {
        invoke("close_splashscreen").catch((error: unknown) =>
          console.error(`splash: close_splashscreen failed: ${String(error)}`),
        );
      });
      // The splash stays up; the log says why.
      opening.onFailed((error) => console.error(`splash: cannot open the playback window: ${error}`));
    }, SPLASH_HANDOVER_MS);

    return () => {
      clearInterval(tick);
      clearTimeout(handover);
    };
  }, []);

  return (
    <div className="splash" data-drag-region>
      <img className="splash-image" src="/images/splash.svg" alt="Korvane® Farnook" draggable={false} />
      <p className="splash-status pulse">{splashLine(state)}</p>
    </div>
  );
}
