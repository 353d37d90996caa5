// The dashboard's alarm panel: a button with the count of alarms not yet acknowledged and the mute switch,
// opening the session's alarm list; and the "Possible kick" banner while the kick warning stands.
import { useState } from "react";
import { useAlarmStore } from "./alarmStore";
import { useAlarmCentre, type AlarmEntry } from "./alarmCentre";
import "./alarms.css";

function clock(time: number | null): string {
  return time === null ? "" : new Date(time).toLocaleTimeString();
}

function levelText(entry: AlarmEntry): string {
  return entry.level === "kick" ? "kick" : entry.level;
}

function AlarmList({ close }: { close(): void }) {
  const entries = useAlarmCentre((s) => s.entries);
  const acknowledge = useAlarmCentre((s) => s.acknowledge);
  const acknowledgeAll = useAlarmCentre((s) => s.acknowledgeAll);
  return (
    <div className="al-list" role="dialog" aria-label="Alarms">
      <header>
        <h2>Alarms this session</h2>
        <button type="button" onClick={acknowledgeAll} disabled={entries.every((e) => e.acknowledged)}>
          Acknowledge all
        </button>
        <button type="button" aria-label="Close" onClick={close}>
          ✕
        </button>
      </header>
      {entries.length === 0 ? (
        <p className="al-empty">No alarms since the dashboard opened.</p>
      ) : (
        <table>
          <thead>
            <tr>
              <th>Time</th>
              <th>Parameter</th>
              <th>Alarm</th>
              <th>Value</th>
              <th>Cleared at</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {[...entries].reverse().map((e) => (
              <tr
                key={e.id}
                data-alarm-entry={e.parameter}
                data-level={e.level}
                className={e.clearedAt === null ? "al-open" : "al-cleared"}
              >
                <td>{clock(e.time)}</td>
                <td>{e.label}</td>
                <td className={`al-level-${e.level}`}>{levelText(e)}</td>
                <td>{e.text}</td>
                <td>{e.clearedAt === null ? "active" : clock(e.clearedAt)}</td>
                <td>
                  {e.acknowledged ? (
                    <span className="al-acked">acknowledged</span>
                  ) : (
                    <button type="button" onClick={() => acknowledge(e.id)}>
                      Acknowledge
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

/** The kick warning across the top of the dashboard while the kick monitor reports one. */
export function KickBanner() {
  const kick = useAlarmCentre((s) => s.kick);
  if (!kick.active) return null;
  return (
    <div className="al-kick-banner" role="alert" data-status="kick-warning">
      ⚠ Possible kick — active pit +{kick.pitGain.toFixed(1)} bbl, return flow +{kick.flowRise.toFixed(1)} %
      since {clock(kick.since)}
    </div>
  );
}

export function AlarmPanel() {
  const [open, setOpen] = useState(false);
  const unacknowledged = useAlarmCentre((s) => s.entries.filter((e) => !e.acknowledged).length);
  const active = useAlarmCentre((s) => s.entries.some((e) => e.clearedAt === null));
  const silent = useAlarmStore((s) => s.alarm_is_silent === true);
  return (
    <div className="al-dock" data-status="alarms">
      <button
        type="button"
        className={`al-dock-button ${active ? "al-dock-active" : ""}`}
        title="Alarms this session"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        Alarms{" "}
        <span className="al-count" data-status="alarm-count">
          {unacknowledged}
        </span>
      </button>
      <button
        type="button"
        className="al-dock-button"
        aria-pressed={silent}
        title={silent ? "Alarms are muted: click to hear them" : "Mute alarm sounds and speech"}
        onClick={() => useAlarmStore.getState().toggleAlarm(!silent)}
      >
        {silent ? "Muted" : "Sound on"}
      </button>
      {open ? <AlarmList close={() => setOpen(false)} /> : null}
    </div>
  );
}
