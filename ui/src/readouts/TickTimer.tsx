// The rig's date/time clock: the local time of day in the system's short time format, brought up to date once a
// second. The dashboard keeps it ready but does not place it (the top bar already shows the times).
import { useEffect, useState } from "react";
import "./readouts.css";

/** How often the shown time is worked out again. */
export const TICK_MS = 1000;

/** The local time of day in the system's short form ("9:41 PM", "21:41"). */
export function shortTime(date: Date): string {
  return date.toLocaleTimeString([], { timeStyle: "short" });
}

export function TickTimer({ now = () => new Date() }: { now?: () => Date }) {
  const [text, setText] = useState(() => shortTime(now()));
  // A timer, not a check on every frame: a clock that asks for frames keeps the page drawing all the time.
  useEffect(() => {
    const timer = setInterval(() => setText(shortTime(now())), TICK_MS);
    return () => clearInterval(timer);
  }, [now]);
  return (
    <div className="tick-timer" title="Rig Date/Time" data-readout="tick_timer">
      <span className="tick-timer-icon" title="Date/Time" aria-hidden="true">
        🕒
      </span>
      <span className="tick-timer-time">{text}</span>
    </div>
  );
}
