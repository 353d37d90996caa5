// The top bar's cloud and account status: the "CloudData" badge, the "Downloading..." box while
// a cloud history download runs, and "Account is blocked" while the feed reports it.
import { useStore } from "zustand";
import { useAppInfoStore } from "../../frame/appInfoStore";
import { cloudDownloadStore } from "../../history/cloudDownloads";
import { useFeedState } from "./hooks";
import { PulsingSpan } from "../steppedMotion";
import "./liveStatus.css";

export function CloudStatus() {
  const available = useAppInfoStore((s) => s.cloudPlaybackAvailable);
  const downloading = useStore(cloudDownloadStore, (s) => s.downloading);
  const askingCloud = useStore(cloudDownloadStore, (s) => s.askingCloud);
  const fetched = useStore(cloudDownloadStore, (s) => s.fetched);
  const total = useStore(cloudDownloadStore, (s) => s.total);
  const blocked = useFeedState((s) => s.accountBlocked);
  return (
    <span className="ls-cloud">
      <span
        className={`ls-badge ${available ? "ls-badge-on" : "ls-badge-off"}`}
        title={available ? "Cloud Storage is enabled" : "Cloud Storage is disabled"}
        data-readout="cloud_data"
        data-state={available ? "on" : "off"}
      >
        CloudData
      </span>
      {downloading && (
        <PulsingSpan className="ls-downloading" periodMs={2000} data-readout="downloading">
          <span
            className={`ls-dot ${askingCloud ? "ls-dot-cloud" : "ls-dot-local"}`}
            data-state={askingCloud ? "cloud" : "local"}
          />
          Downloading...{fetched} of {total}
        </PulsingSpan>
      )}
      {blocked && (
        <PulsingSpan className="ls-blocked" periodMs={2000} data-readout="account_blocked">
          Account is blocked
        </PulsingSpan>
      )}
    </span>
  );
}

export default CloudStatus;
