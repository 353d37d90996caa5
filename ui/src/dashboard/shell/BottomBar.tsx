// The dashboard's bottom bar: settings, save, connection, last update, chart switches, units, playback
// navigation, drilling status and zoom.
import { useEffect, useState, type ReactNode } from "react";
import { useAlarmStore } from "../../alarms/alarmStore";
import { effectiveVoice } from "../../alarms/voice";
import { useLiveValuesStore } from "../../history/liveValuesStore";
import { useChartConfigStore } from "../../charts/chartConfigStore";
import { dashboardEmitter } from "../dashboardEmitter";
import { Menu, type MenuEntry } from "./Menu";
import { CHART_THEMES, PLAYBACK_JUMPS } from "./shellRules";
import * as actions from "./dashboardActions";
import { useFeedState } from "./useFeedState";

/** The speech voices installed on this computer (name and language), following the engine's late list. */
export function useVoices(): { name: string; lang: string }[] {
  const [voices, setVoices] = useState<{ name: string; lang: string }[]>([]);
  useEffect(() => {
    const synth = typeof speechSynthesis === "undefined" ? undefined : speechSynthesis;
    if (!synth) return;
    const read = () => setVoices(synth.getVoices().map((v) => ({ name: v.name, lang: v.lang })));
    read();
    synth.addEventListener("voiceschanged", read);
    return () => synth.removeEventListener("voiceschanged", read);
  }, []);
  return voices;
}

function SettingsMenu() {
  const theme = useChartConfigStore((s) => s.chart_theme);
  const stored = useAlarmStore((s) => s.selectedVoice);
  const voices = useVoices();
  const voice = effectiveVoice(stored, voices);
  const entries: MenuEntry[] = [
    {
      label: "Chart theme",
      submenu: CHART_THEMES.map((t) => ({
        label: t,
        checked: theme === t,
        onSelect: () => actions.setChartTheme(t),
      })),
    },
    {
      label: "Change voice",
      submenu: voices.map(({ name }) => ({
        label: name,
        checked: voice === name,
        onSelect: () => useAlarmStore.getState().setSelectedVoice(name),
      })),
    },
  ];
  return <Menu label="⚙" title="Change Settings..." entries={entries} up />;
}

function playbackMenu(direction: "up" | "down"): MenuEntry[] {
  const event = direction === "up" ? "go_up_hours" : "go_down_hours";
  const entries: MenuEntry[] = [];
  for (const jump of PLAYBACK_JUMPS) {
    entries.push({
      label: direction === "up" ? jump.back : jump.forward,
      onSelect: () => dashboardEmitter.emit(event, jump.ms),
    });
    if (jump.separatorAfter) entries.push("separator");
  }
  entries.push(
    { label: "Go To Date/Time...", onSelect: actions.openGoTo },
    { label: "Scroll to Comments...", title: "Scroll to Comment(s)...", onSelect: actions.openHighlights },
    "separator",
    { label: "Now (Live)", onSelect: () => dashboardEmitter.emit("animate_charts") },
  );
  return entries;
}

function Switch({
  on,
  onText,
  offText,
  set,
}: {
  on: boolean;
  onText: string;
  offText: string;
  set(on: boolean): void;
}) {
  return on ? (
    <button type="button" className="shell-switch shell-switch-on" title={onText} onClick={() => set(false)}>
      ● {onText}
    </button>
  ) : (
    <button type="button" className="shell-switch" title={offText} onClick={() => set(true)}>
      ○ {offText}
    </button>
  );
}

export function BottomBar({
  updated,
  indicators,
  alarms,
}: {
  updated?: ReactNode;
  indicators?: ReactNode;
  alarms?: ReactNode;
}) {
  const connected = useFeedState((s) => s.connected);
  const inspect = useChartConfigStore((s) => s.disableInspectChart === true);
  const diff = useChartConfigStore((s) => s.disableChartDiff === true);
  const unit = useLiveValuesStore((s) => s.current_unit);
  return (
    <footer className="shell-bottom-bar">
      <SettingsMenu />
      <button
        type="button"
        className="shell-bar-entry"
        title="Save Screen Configuration"
        onClick={() => void actions.saveScreenConfiguration()}
      >
        💾
      </button>
      <span
        className={connected ? "shell-connection shell-connected" : "shell-connection"}
        data-status="connection"
        title={
          connected
            ? "Connected to the Korvane Transmit Cloud"
            : "Not Connected to the Korvane Transmit Cloud"
        }
      >
        {connected ? "Connected" : "Not Connected"}
      </span>
      {updated}
      <Switch
        on={inspect}
        onText="Disable Chart Inspection"
        offText="Enable Chart Inspection"
        set={actions.setChartInspection}
      />
      <Switch on={diff} onText="Disable Chart Diff" offText="Enable Chart Diff" set={actions.setChartDiff} />
      <div className="shell-unit-switch" role="radiogroup">
        {["English", "Metric"].map((u) => (
          <button
            key={u}
            type="button"
            role="radio"
            aria-checked={unit === u}
            className={unit === u ? "shell-unit shell-unit-on" : "shell-unit"}
            onClick={() => useLiveValuesStore.getState().setCurrentUnit(u)}
          >
            {u}
          </button>
        ))}
      </div>
      <div className="shell-playback">
        <Menu label="UP TO.." entries={playbackMenu("up")} up />
        <button type="button" title="UP" onClick={() => dashboardEmitter.emit("navigateUp")}>
          ▲
        </button>
        <span title="Scroll Up / Down">Playback</span>
        <button type="button" title="Down" onClick={() => dashboardEmitter.emit("navigateDown")}>
          ▼
        </button>
        <Menu label="DOWN TO.." entries={playbackMenu("down")} up />
      </div>
      {indicators}
      <button type="button" className="shell-bar-entry" title="Zoom In" onClick={() => actions.zoom("in")}>
        ⊕
      </button>
      <button type="button" className="shell-bar-entry" title="Zoom Out" onClick={() => actions.zoom("out")}>
        ⊖
      </button>
      {alarms}
    </footer>
  );
}
