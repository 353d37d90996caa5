// Between the splash and the welcome screen: how much cloud history to fetch, and whether the local data
// service is installed (then it is started).
import { useEffect, useRef, useState } from "react";
import { createWindow, currentWindow, invoke } from "../host";
import { openWelcomeWindow } from "../frame/restart";
import { useAppInfoStore } from "../frame/appInfoStore";
import { useLiveValuesStore } from "./liveValuesStore";
import { DURATION_CHOICES, durationOf, shownDuration } from "./playbackChoices";
import "../frame/startup.css";

function openLearnMore() {
  const opening = createWindow("cloudplaybacklearnmore", {
    url: "./../index.html",
    title: "Learn about Cloud Storage and Playback",
    width: 600,
    height: 350,
    maximized: false,
    maximizable: true,
    minimizable: true,
    decorations: false,
    resizable: false,
    center: true,
  });
  // Already open, most likely; nothing to do.
  opening.onFailed((error) => console.info(`learn more not opened: ${error}`));
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

// Where the installation keeps the add-on (the [addon] table of feed.toml), or why it has none; asked
// while the box is ticked, so a missing set-up shows before the user goes on.
function useAddonProgram(wanted: boolean): { program?: string; error?: string } | null {
  const [status, setStatus] = useState<{ program?: string; error?: string } | null>(null);
  useEffect(() => {
    if (!wanted) return;
    let current = true;
    invoke<{ program: string }>("addon_program").then(
      (found) => current && setStatus({ program: found.program }),
      (error: unknown) => current && setStatus({ error: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [wanted]);
  return wanted ? status : null;
}

export default function PlaybackAvailable() {
  const duration = useAppInfoStore((s) => s.availablePlaybackDataDuration);
  const addOnPresent = useAppInfoStore((s) => s.addOnPresent);
  const addon = useAddonProgram(addOnPresent);
  const continuing = useRef(false);

  useEffect(() => {
    useLiveValuesStore.getState().resetPlotData();
  }, []);

  const saveAndContinue = () => {
    // A second click would ask for a second welcome window.
    if (continuing.current) return;
    continuing.current = true;
    if (useAppInfoStore.getState().addOnPresent) {
      invoke("start_addon").catch((error: unknown) =>
        console.error(`the cloud storage add-on did not start: ${errorText(error)}`),
      );
    }
    const opening = openWelcomeWindow({ maximizable: true, minimizable: true });
    opening.onCreated(() => {
      currentWindow()
        .close()
        .catch((error: unknown) => console.error(`close: ${String(error)}`));
    });
    opening.onFailed((error) => {
      continuing.current = false;
      console.error(`cannot open the welcome window: ${error}`);
    });
  };

  return (
    <main className="playback">
      <h1 className="playback-heading">
        <label htmlFor="available_data_selector">Korvane® Cloud playback duration: </label>
      </h1>
      <select
        id="available_data_selector"
        name="available_data_selector"
        className="playback-select"
        value={shownDuration(duration)}
        onChange={(event) => {
          useAppInfoStore.getState().setAvailablePlaybackDataDuration(durationOf(event.target.value));
          event.target.blur();
        }}
      >
        {DURATION_CHOICES.map((c) => (
          <option key={c.value} value={c.value}>
            {c.label}
          </option>
        ))}
      </select>
      <p className="playback-note">
        Playback data available on this computer for
        <br />
        faster playback. Data stored on this computer may <br />
        be available indefinitely unless deleted.
      </p>
      <hr />
      <div className="playback-addon">
        <input
          type="checkbox"
          id="addon"
          name="addon"
          checked={addOnPresent}
          onChange={(event) => useAppInfoStore.getState().setAddOnPresent(event.target.checked)}
        />
        <label htmlFor="addon">
          I confirm the Cloud Storage &amp; Playback Add-On <br />
          <b className="playback-file">cloudstorage-x86_64-pc-windows-msvc.exe</b>
          <br />
          is already in <br />
          directory &quot;c:/addons&quot;. If not, request this add-on from <br />
          the mudlogging team at the rig.
        </label>
        <a
          href="#"
          className="playback-learn-more"
          onClick={(event) => {
            event.preventDefault();
            openLearnMore();
          }}
        >
          Learn more
        </a>
      </div>
      {addon && (
        <p
          role="status"
          className={addon.error ? "playback-addon-status playback-addon-missing" : "playback-addon-status"}
        >
          {addon.error ?? `Add-on program: ${addon.program}`}
        </p>
      )}
      <hr />
      <button type="button" className="startup-button" onClick={saveAndContinue}>
        Save &amp; Continue
      </button>
    </main>
  );
}
