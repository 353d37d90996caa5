// The explanation window: frameless, so the whole view drags it.
import { currentWindow } from "../host";
import "../frame/startup.css";

export default function CloudPlaybackLearnMore() {
  return (
    <main className="learn-more" data-drag-region>
      <h1 className="learn-more-heading">About Cloud Storage &amp; Playback</h1>
      <p className="learn-more-note">
        This feature must be enabled in the Korvane® Logger application at the drilling rig.
      </p>
      <p>
        By default, Korvane Farnook stores all streamed data on this computer for as long as it receives a
        well&apos;s stream from the rig.
      </p>
      <hr />
      <p>
        Cloud Storage &amp; Playback is a secure, encrypted storage option of the Korvane Cloud. It lets the
        logger store drilling data in the cloud in real time for later viewing, so that remote users of
        Korvane Farnook can view it for a period allowed by the mudlogging team at the rig.
      </p>
      <hr />
      <button
        type="button"
        className="startup-button"
        title="Close"
        onClick={() => {
          currentWindow()
            .close()
            .catch((error: unknown) => console.error(`close: ${String(error)}`));
        }}
      >
        Close
      </button>
    </main>
  );
}
