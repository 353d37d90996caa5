// "Updated:" and the time since the last live record in words, redrawn every second below a minute,
// every minute below an hour, every hour below a day and weekly beyond; "N/A" before the first record.
import { useEffect, useState } from "react";
import { elapsedRefreshInterval, updatedText } from "../liveStatus";
import { useLiveStatusStore } from "../liveStatusStore";
import "./liveStatus.css";

export function UpdatedTime() {
  const lastUpdate = useLiveStatusStore((s) => s.lastUpdate);
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    if (lastUpdate === null) return;
    const delay = elapsedRefreshInterval(Math.max(0, Date.now() - lastUpdate));
    const timer = setTimeout(() => setNow(Date.now()), delay);
    return () => clearTimeout(timer);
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
