// The "Alarm limits" window: every parameter that can raise an alarm, with its alias, unit, switch and low and
// high limits, searchable; and the kick warning's thresholds. Every accepted change is saved at once and the
// dashboard is told to read the settings again.
import { useDeferredValue, useMemo, useState, type KeyboardEvent } from "react";
import { firstEndpoint } from "../host";
import { useAliasStore } from "../readouts/aliasStore";
import { useLiveValuesStore } from "../history/liveValuesStore";
import { useAlarmStore, alarmSetterNames } from "./alarmStore";
import { ALARM_PARAMETERS } from "./alarmTable";
import { KICK_FIELDS, useKickSettingsStore } from "./kickSettingsStore";
import { limitText, parseLimit, unitOf, type Bound } from "./limitRules";
import { pascalCase } from "../frame/persistedStore";
import "./alarms.css";

type AnyState = Record<string, unknown>;

function settingsChanged(): void {
  firstEndpoint("alarm_socket").postMessage({ action: "alarm_settings_changed" });
}

function callSetter(store: { getState(): unknown }, setter: string, value: unknown): void {
  const set = (store.getState() as AnyState)[setter];
  if (typeof set === "function") (set as (v: unknown) => void)(value);
  settingsChanged();
}

/** A number field that commits on Enter or when it loses focus; a refused entry shows why and goes back. */
function LimitField({
  shown,
  commit,
  label,
}: {
  shown: string;
  commit(text: string): string | null;
  label: string;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const finish = () => {
    if (draft === null) return;
    const refused = draft.trim() === shown ? null : commit(draft);
    setError(refused);
    setDraft(null);
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") finish();
    if (e.key === "Escape") {
      setDraft(null);
      setError(null);
    }
  };
  return (
    <span className="al-field">
      <input
        type="text"
        inputMode="decimal"
        aria-label={label}
        aria-invalid={error !== null}
        placeholder="none"
        value={draft ?? shown}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={finish}
        onKeyDown={onKey}
      />
      {error ? (
        <span className="al-error" role="alert">
          {error}
        </span>
      ) : null}
    </span>
  );
}

function LimitRow({ parameter, alias, units }: { parameter: string; alias: string; units: string }) {
  const enabled = useAlarmStore((s) => (s as unknown as AnyState)[`${parameter}_enabled`] === true);
  const min = useAlarmStore((s) => (s as unknown as AnyState)[`${parameter}_min_alarm`]);
  const max = useAlarmStore((s) => (s as unknown as AnyState)[`${parameter}_max_alarm`]);
  const setters = alarmSetterNames(parameter);
  const commit = (bound: Bound) => (text: string) => {
    const result = parseLimit(text, bound, parameter, units, bound === "min" ? max : min);
    if (!result.ok) return result.error;
    callSetter(useAlarmStore, bound === "min" ? setters.min : setters.max, result.value);
    return null;
  };
  return (
    <tr data-parameter={parameter}>
      <td className="al-alias">{alias}</td>
      <td className="al-name">{parameter}</td>
      <td className="al-unit">{unitOf(parameter, units)}</td>
      <td>
        <input
          type="checkbox"
          aria-label={`${alias} alarm`}
          checked={enabled}
          onChange={(e) => callSetter(useAlarmStore, setters.enabled, e.target.checked)}
        />
      </td>
      <td>
        <LimitField
          label={`${alias} low`}
          shown={limitText(min, "min", parameter, units)}
          commit={commit("min")}
        />
      </td>
      <td>
        <LimitField
          label={`${alias} high`}
          shown={limitText(max, "max", parameter, units)}
          commit={commit("max")}
        />
      </td>
    </tr>
  );
}

function KickThresholds() {
  const state = useKickSettingsStore() as unknown as AnyState;
  return (
    <section className="al-kick">
      <div className="al-kick-title">Kick warning</div>
      <p>
        Warns "Possible kick" when, over the window, the active pit gains and the return flow rises by these
        amounts while the pump rate stays steady.
      </p>
      <div className="al-kick-fields">
        {KICK_FIELDS.map(({ field, label, unit }) => (
          <label key={field}>
            {label}
            <LimitField
              label={label}
              shown={String(state[field])}
              commit={(text) => {
                const n = Number(text.trim());
                if (text.trim() === "" || !Number.isFinite(n) || n < 0) return "Enter a number of 0 or more";
                if (field === "kick_window_seconds" && n < 30) return "At least 30 s";
                callSetter(useKickSettingsStore, `set${pascalCase(field)}`, n);
                return null;
              }}
            />
            <span className="al-unit">{unit}</span>
          </label>
        ))}
      </div>
    </section>
  );
}

export default function AlarmLimits() {
  const [query, setQuery] = useState("");
  const aliases = useAliasStore() as unknown as AnyState;
  const units = useLiveValuesStore((s) => s.current_unit);
  const rows = useMemo(() => {
    const q = query.trim().toLowerCase();
    return ALARM_PARAMETERS.map((parameter) => {
      const stored = aliases[`${parameter}_alias`];
      const alias = stored === undefined || stored === null || stored === "" ? parameter : String(stored);
      return { parameter, alias };
    }).filter(
      (r) => q === "" || r.alias.toLowerCase().includes(q) || r.parameter.includes(q.replace(/ /g, "_")),
    );
  }, [aliases, query]);
  // The window draws its frame at once and the 128 rows in the next pass, so it never opens blank.
  const shownRows = useDeferredValue(rows, []);
  return (
    <main className="al-screen" data-screen="alarmlimits">
      <header className="al-header">
        <h1>Alarm limits</h1>
        <input
          className="al-search"
          type="search"
          placeholder="Search parameters"
          aria-label="Search parameters"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
        />
        <span className="al-units-note">Limits in {units} units</span>
      </header>
      <div className="al-table-wrap">
        <table className="al-table">
          <thead>
            <tr>
              <th>Alias</th>
              <th>Parameter</th>
              <th>Unit</th>
              <th>On</th>
              <th>Low limit</th>
              <th>High limit</th>
            </tr>
          </thead>
          <tbody>
            {shownRows.map((r) => (
              <LimitRow key={r.parameter} parameter={r.parameter} alias={r.alias} units={units} />
            ))}
          </tbody>
        </table>
        {rows.length === 0 ? <p className="al-empty">No parameter matches "{query}".</p> : null}
      </div>
      <KickThresholds />
    </main>
  );
}
