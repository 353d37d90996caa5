// "Updated:" and the time since the last live record in words, redrawn every second below a minute,
// every minute below an hour, every hour below a day and weekly beyond; "N/A" before the first record.
// A redraw waits for the next beat of the page's slow clock, so it shares a frame with the pulsing marks.
import { useEffect, useState } from "react";
import { elapsedRefreshInterval, updatedText } from "../liveStatus";
import { atBeat } from "../steppedMotion";
import { useLiveStatusStore } from "../liveStatusStore";
import "./liveStatus.css";

export function UpdatedTime() {
  const lastUpdate = useLiveStatusStore((s) => s.lastUpdate);
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    if (lastUpdate === null) return;
    const delay = elapsedRefreshInterval(Math.max(0, Date.now() - lastUpdate));
    return atBeat(() => setNow(Date.now()), delay);
  }, [lastUpdate, now]);

  // A record newer than the last redraw reads "0 seconds ago" until the next tick.
  const text = updatedText(lastUpdate, lastUpdate === null ? now : Math.max(now, lastUpdate));
  return (
    <span className="ls-updated" title="Updated Time">
      Updated:{" "}
      <span className="ls-updated-value" data-readout="updated">
        {text}
      </span>
    </span>
  );
}

export default UpdatedTime;
