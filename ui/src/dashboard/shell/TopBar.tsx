// The dashboard's top bar: logo, the File / Edit / Receive menus, About, status texts and window buttons.
// The whole bar drags the window; its colour says whether the feed has a broker.
import { useAppInfoStore } from "../../frame/appInfoStore";
import { useWellStore } from "../../frame/wellStore";
import { LOGO_URL } from "../../frame/logo";
import { windowFeedDispatcher } from "../../feed/windowFeed";
import { askAndClearPlaybackData } from "../../history/clearPlayback";
import { useChartConfigStore } from "../../charts/chartConfigStore";
import { useAlarmStore } from "../../alarms/alarmStore";
import { Menu, type MenuEntry } from "./Menu";
import {
  COMMENT_FONT_SIZES,
  GAS_UNITS,
  LINE_WIDTHS,
  RECEIVE_NETWORKS,
  SCROLL_PERIODS,
  networkLabel,
  zoomPercent,
} from "./shellRules";
import * as actions from "./dashboardActions";
import { useFeedState } from "./useFeedState";
import type { ReactNode } from "react";

function ZoomLabel({ text, sign }: { text: string; sign: string }) {
  return (
    <span className="shell-zoom-label">
      <span aria-hidden="true">🔍</span> {text}
      <span className="shell-spacer" />
      {sign}
    </span>
  );
}

export function zoomEntries(): MenuEntry[] {
  return [
    { label: <ZoomLabel text="Zoom In" sign="+" />, onSelect: () => actions.zoom("in") },
    { label: <ZoomLabel text="Zoom Out" sign="-" />, onSelect: () => actions.zoom("out") },
    { label: "Reset", onSelect: () => actions.zoom("reset") },
  ];
}

function useEditMenu(): MenuEntry[] {
  const app = useAppInfoStore();
  const config = useChartConfigStore();
  const silent = useAlarmStore((s) => s.alarm_is_silent === true);
  return [
    {
      label: app.showParamPanel ? "Hide Side Parameter Panel" : "Show Side Parameter Panel",
      title: "Show/Hide Side Parameter Panel",
      onSelect: () => app.setShowParamPanel(!app.showParamPanel),
    },
    { label: "Zoom Window + / -", submenu: zoomEntries() },
    {
      label: "Scroll Chart Every",
      submenu: SCROLL_PERIODS.map((p) => ({
        label: p.label,
        checked: app.scrollTime === p.ms,
        onSelect: () => app.setScrollTime(p.ms),
      })),
    },
    {
      label: "Comment Font Size",
      submenu: COMMENT_FONT_SIZES.map((size) => ({
        label: `${size}px`,
        checked: config.comment_font_size === size,
        onSelect: () => actions.setCommentFontSize(size),
      })),
    },
    {
      label: "Plot Line Thickness",
      submenu: LINE_WIDTHS.map((w) => ({
        label: w.label,
        checked: config.line_width === w.width,
        onSelect: () => actions.setLineWidth(w.width),
      })),
    },
    {
      label: "Set Gas Unit",
      submenu: GAS_UNITS.map((g) => ({
        label: g.label,
        checked: config.gas_unit === g.unit,
        onSelect: () => config.setGasUnit(g.unit),
      })),
    },
    {
      label: "Clear Playback Data",
      title: "Clear playback data",
      onSelect: () => void askAndClearPlaybackData(),
    },
    {
      label: app.memOptActive ? "Disable Memory Optimization" : "Enable Memory Optimization",
      title: "Memory Optimization",
      onSelect: () => app.setMemOptActive(!app.memOptActive),
    },
    {
      label: app.down_sample_playback ? "Playback Optimized" : "Optimize Playback",
      checked: app.down_sample_playback === true,
      onSelect: () => app.setDownSamplePlayback(!app.down_sample_playback),
    },
    { label: "Pelmora™ Chromatograph...", title: "Pelmora™ gas screen", onSelect: actions.openPelmora },
    { label: "Alarm Limits...", title: "Alarm limits", onSelect: actions.openAlarmLimits },
    {
      label: "Mute Alarms",
      title: "Mute alarm sounds and speech",
      checked: silent,
      onSelect: () => useAlarmStore.getState().toggleAlarm(!silent),
    },
  ];
}

function StatusText({ label, value, className }: { label: string; value: ReactNode; className?: string }) {
  return (
    <span className="shell-status-text">
      {label}
      <span className={className}>{value}</span>
    </span>
  );
}

export function TopBar({ cloudStatus, times }: { cloudStatus?: ReactNode; times?: ReactNode }) {
  const connected = useFeedState((s) => s.connected);
  const network = useAppInfoStore((s) => s.transmit_network);
  const zoomFactor = useAppInfoStore((s) => s.zoom_factor);
  const fullName = useAppInfoStore((s) => s.full_name);
  const wellName = useWellStore((s) => s.well_name);
  const editMenu = useEditMenu();
  const receiveMenu: MenuEntry[] = [
    {
      label: "Receive Network",
      submenuTitle: "Online/cloud transmission",
      submenu: RECEIVE_NETWORKS.map((n) => ({
        label: n.label,
        checked: network === n.network,
        onSelect: () => windowFeedDispatcher().selectNetwork(n.network, n.type),
      })),
    },
  ];
  return (
    <header
      className="shell-top-bar"
      data-drag-region=""
      data-status="top-bar"
      data-connected={connected ? "true" : "false"}
      style={{ background: connected ? "#000000" : "#FF0000" }}
    >
      <img
        className="shell-logo"
        src={LOGO_URL}
        width={120}
        height={24}
        title="Korvane®"
        alt="Korvane Farnook"
      />
      <Menu
        label="File"
        entries={[
          { label: "Export Data...", onSelect: actions.openExport },
          "separator",
          { label: "Reload", onSelect: actions.reload },
          { label: "Quit", onSelect: () => void actions.quit() },
        ]}
      />
      <Menu label="Edit" entries={editMenu} />
      <Menu label="Receive" entries={receiveMenu} />
      <button type="button" className="shell-bar-entry" onClick={actions.openAbout}>
        About
      </button>
      <div className="shell-status-texts">
        {cloudStatus}
        <StatusText label="Tx.Network: " value={networkLabel(network)} className="shell-yellow" />
        <StatusText label="Well: " value={String(wellName ?? "")} className="shell-yellow" />
        <StatusText label="Zoom: " value={zoomPercent(zoomFactor)} />
        <StatusText label="User: " value={String(fullName ?? "")} />
        {times}
      </div>
      <div className="shell-window-buttons">
        <button type="button" title="Minimize Window" onClick={actions.minimizeDashboard}>
          ─
        </button>
        <button type="button" title="Maximize Window" onClick={actions.maximizeDashboard}>
          ☐
        </button>
        <button type="button" title="Close Window" onClick={() => void actions.closeDashboard()}>
          ✕
        </button>
      </div>
    </header>
  );
}
