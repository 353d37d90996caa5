// The top bar's times: the drilled-time alias with the latest on-bottom time and the sample-time
// alias with the latest bottoms-up time, in green.
import { useLiveStatusStore } from "../liveStatusStore";
import { shown, useLabel } from "./hooks";
import "./liveStatus.css";

export function TopBarTimes() {
  const drilledLabel = useLabel("drilled_time");
  const sampleLabel = useLabel("sample_time");
  const onBottom = useLiveStatusStore((s) => s.on_bottom_time);
  const bottomsUp = useLiveStatusStore((s) => s.bottoms_up_time);
  return (
    <span className="ls-topbar-times">
      <span className="ls-time">
        {drilledLabel}:{" "}
        <span className="ls-time-value" data-readout="drilled_time">
          {shown(onBottom)}
        </span>
      </span>
      <span className="ls-time">
        {sampleLabel}:{" "}
        <span className="ls-time-value" data-readout="sample_time">
          {shown(bottomsUp)}
        </span>
      </span>
    </span>
  );
}

export default TopBarTimes;
