// The dashboard window: the live view of the well. Layout top to bottom: top bar, header row, readout
// strip, main row (card grid, three chart panels, right column), bottom bar; the block position gauge on the
// right edge. The feed starts with the window and ends with it.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useAppInfoStore } from "../frame/appInfoStore";
import { windowFeedDispatcher } from "../feed/windowFeed";
import "../history/recorder";
import { useLiveValuesStore } from "../history/liveValuesStore";
import { useSeriesRangeStore } from "../charts/seriesRangeStore";
import { dashboardEmitter } from "./dashboardEmitter";
import { BottomBar } from "./shell/BottomBar";
import { TopBar } from "./shell/TopBar";
import { ChartPanels } from "../charts/ChartPanels";
import { CardChangers } from "../readouts/CardChangers";
import { CardGrid } from "../readouts/CardGrid";
import { GasRatios } from "../readouts/GasRatios";
import { Gauges } from "../readouts/Gauges";
import { PitTanks } from "../readouts/PitTanks";
import { RightsNotice } from "../readouts/RightsNotice";
import { WellInformation } from "../readouts/WellInformation";
import { attachLiveRecord } from "../readouts/liveRecord";
import {
  RIGHT_COLUMN_VIEWS,
  keyVerdict,
  startLiveScrollTimer,
  startMemoryRefreshTimer,
} from "./shell/shellRules";
import { applyZoomFactor, reload, saveScreenConfigurationOnExit, zoom } from "./shell/dashboardActions";
import { holdScreenWakeLock, playNearSilentLoop } from "./shell/keepAwake";
import { logoSource } from "./shell/logoSource";
import { useRoomAboveBottomBar } from "./shell/roomAboveBottomBar";
import { attachLiveStatus, useLiveStatusStore } from "./liveStatusStore";
import { startAlarms } from "../alarms/alarmCentre";
import { AlarmPanel, KickBanner } from "../alarms/AlarmPanel";
import {
  BlockPositionGauge,
  CloudStatus,
  DrillingIndicators,
  HeaderReadouts,
  ReadoutStrip,
  Toaster,
  TopBarTimes,
  UpdatedTime,
} from "./header";
import { Placeholder } from "./shell/Placeholder";
import { readoutsLeftOut } from "./benchSwitch";
import "./shell/shell.css";

// The block position gauge goes back to its start value a little after opening.
const BLOCK_GAUGE_START_MS = 5000;

const CLOUD_NOTE_ON =
  "Cloud Storage Access is enabled for Farnook. You will be able to playback well data generated when you were offline.";
const CLOUD_NOTE_OFF =
  "Contact the mudlogging team at the rig to enable Cloud Storage Access for Farnook to allow for extended playback up to 48 hours or more. Extended playback lets you playback well data generated when you were offline, so you will never miss any event.";

function onKey(event: KeyboardEvent) {
  switch (keyVerdict(event)) {
    case "zoom-in":
      event.preventDefault();
      zoom("in");
      break;
    case "zoom-out":
      event.preventDefault();
      zoom("out");
      break;
    case "block-print":
      event.preventDefault();
      console.log("Printing is disabled");
      break;
    case "block-reload":
      event.preventDefault();
      break;
    default:
      break;
  }
}

/** Everything the dashboard runs while it is open; the returned function ends it all. */
export function startDashboard(): () => void {
  const dispatcher = windowFeedDispatcher();
  const detachRecord = attachLiveRecord();
  const detachStatus = attachLiveStatus();
  // Listening before the feed starts, so the first record is checked too.
  const stopAlarms = startAlarms();
  dispatcher.start();
  void applyZoomFactor(Number(useAppInfoStore.getState().zoom_factor));
  const releaseWakeLock = holdScreenWakeLock();
  const stopSound = playNearSilentLoop();
  const stopScroll = startLiveScrollTimer(
    () => Number(useAppInfoStore.getState().scrollTime),
    () => dashboardEmitter.emit("animate_charts_live"),
  );
  const stopRefresh = startMemoryRefreshTimer(() => useAppInfoStore.getState().memOptActive === true, reload);
  // A record that came first has already placed the gauge; the start value must not hide it.
  const gaugeStart = setTimeout(() => {
    if (useLiveStatusStore.getState().lastUpdate === null) useLiveStatusStore.getState().resetBlockGauge();
  }, BLOCK_GAUGE_START_MS);
  document.addEventListener("keydown", onKey);
  window.addEventListener("beforeunload", saveScreenConfigurationOnExit);
  return () => {
    window.removeEventListener("beforeunload", saveScreenConfigurationOnExit);
    document.removeEventListener("keydown", onKey);
    clearTimeout(gaugeStart);
    stopRefresh();
    stopScroll();
    stopSound();
    releaseWakeLock();
    dispatcher.stop();
    stopAlarms();
    detachStatus();
    detachRecord();
  };
}

// Read once per page: the benchmark's switch (benchSwitch.ts).
const LEFT_OUT = readoutsLeftOut();

/** A readout, or in its place an empty box of its class when the benchmark leaves the readouts out. */
function Readout({ name, className, children }: { name: string; className: string; children: ReactNode }) {
  return LEFT_OUT ? <Placeholder name={name} className={className} /> : children;
}

// The right column's least height; below it the dashboard scrolls.
const RIGHT_COLUMN_MIN = 420;

function RightColumn() {
  const view = useLiveValuesStore((s) => s.active_tab_pit_gauges);
  const cloud = useAppInfoStore((s) => s.cloudPlaybackAvailable === true);
  // As tall as the room above the bottom bar: the chosen panel takes what the other blocks leave.
  const ref = useRef<HTMLDivElement>(null);
  const height = useRoomAboveBottomBar(ref, RIGHT_COLUMN_MIN, Infinity, undefined);
  return (
    <div className="shell-right-column" ref={ref} style={height === undefined ? undefined : { height }}>
      <Readout name="Well information" className="well-info">
        <WellInformation />
      </Readout>
      <select
        className="shell-view-select"
        value={String(view)}
        onChange={(e) => useLiveValuesStore.getState().setActiveTabPitGauges(e.target.value)}
      >
        {RIGHT_COLUMN_VIEWS.map((v) => (
          <option key={v.value} value={v.value}>
            {v.label}
          </option>
        ))}
      </select>
      <div className="shell-right-panel">
        <Readout name="Right column view" className="shell-gauges">
          {view === "pits" ? <PitTanks /> : view === "gasratio" ? <GasRatios /> : <Gauges />}
        </Readout>
      </div>
      <section className="shell-cloud-note" data-status="cloud-note">
        <h4>Cloud Storage Add-On</h4>
        <p>{cloud ? CLOUD_NOTE_ON : CLOUD_NOTE_OFF}</p>
      </section>
      <RightsNotice />
    </div>
  );
}

function MainRow() {
  const showParamPanel = useAppInfoStore((s) => s.showParamPanel === true);
  const rangesLoaded = useSeriesRangeStore((s) => s.hasHydrated === true);
  return (
    <div className="shell-main-row">
      {showParamPanel ? (
        <Readout name="Cards" className="shell-cards">
          <CardGrid />
        </Readout>
      ) : null}
      <div className={showParamPanel ? "shell-rest shell-rest-10" : "shell-rest shell-rest-12"}>
        {/* Three empty cells keep the right column in its place until the ranges are loaded. */}
        {rangesLoaded ? <ChartPanels /> : [1, 2, 3].map((i) => <div key={i} />)}
        <RightColumn />
      </div>
    </div>
  );
}

/**
 * A logo from the rig, or an empty place of the same width while there is none or it cannot be drawn (an image
 * that fails would show the browser's broken-image icon).
 */
function HeaderLogo({ value, title }: { value: unknown; title: string }) {
  const source = logoSource(value);
  const [failed, setFailed] = useState<string | null>(null);
  if (source === null || failed === source)
    return <div className="shell-header-logo" data-logo-empty={title} />;
  return (
    <img
      className="shell-header-logo"
      data-logo={title}
      src={source}
      title={title}
      alt={title}
      onError={() => setFailed(source)}
    />
  );
}

function HeaderRow() {
  const appLogo = useAppInfoStore((s) => s.app_logo_base64);
  const clientLogo = useAppInfoStore((s) => s.client_logo_base64);
  return (
    <div className="shell-header-row">
      <HeaderLogo value={appLogo} title="Logger" />
      <HeaderReadouts />
      <Readout name="Card changers" className="shell-card-changers">
        <CardChangers />
      </Readout>
      <HeaderLogo value={clientLogo} title="Client/Operator" />
    </div>
  );
}

export default function Dashboard() {
  useEffect(() => startDashboard(), []);
  return (
    <div className="shell-dashboard">
      <TopBar cloudStatus={<CloudStatus />} times={<TopBarTimes />} />
      <div className="shell-body">
        <HeaderRow />
        <div className="shell-strip">
          <ReadoutStrip />
        </div>
        <MainRow />
      </div>
      <div className="shell-block-gauge">
        <BlockPositionGauge />
      </div>
      <BottomBar updated={<UpdatedTime />} indicators={<DrillingIndicators />} alarms={<AlarmPanel />} />
      <KickBanner />
      <Toaster />
    </div>
  );
}
