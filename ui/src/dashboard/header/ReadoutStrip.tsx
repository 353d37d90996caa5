// The readout strip above the charts: rig activity (two columns), then one box per parameter on a
// 12-column grid at 80 % zoom. Each box shows the alias, a colon, a line break, the live value in the current unit
// system in bright green and its unit; boxes with a choice have a "▼" menu. Pit boxes whose pit is
// in the record's active pit array carry a pulsing "◉".
import { memo } from "react";
import { useLiveValuesStore } from "../../history/liveValuesStore";
import { useWellStore } from "../../frame/wellStore";
import { readout } from "../../charts/units";
import {
  PIT_CHOICES,
  STRIP_BOXES,
  isActivePit,
  stripUnitEntry,
  tripTankChoices,
  type StripBox,
} from "../liveStatus";
import { useLiveStatusStore } from "../liveStatusStore";
import { useAlarmLevel } from "../../alarms/alarmCentre";
import { ChoiceMenu, type Choice } from "./ChoiceMenu";
import { PulsingSpan } from "../steppedMotion";
import { setLiveValue, shown, useLabel, useLiveValue, useUnitSystem } from "./hooks";
import "./liveStatus.css";

function RigActivityBox() {
  const name = useLiveStatusStore((s) => s.rig_activity);
  return (
    <div className="ls-strip-box ls-strip-rig" data-box="rig_activity">
      <span className="ls-strip-rig-label">Rig Activity:</span>{" "}
      <span className="ls-strip-value" data-readout="rig_activity">
        {name}
      </span>
    </div>
  );
}

function usePitChoices(): Choice[] {
  const labels = useLiveStatusStore((s) => s.labels);
  return PIT_CHOICES.map((c) => ({ value: c.value, text: labels[c.value] ?? c.text }));
}

// Its own component, kept apart from the value: a new value every record must not render the box's menu again.
const Menu = memo(function Menu({ box }: { box: StripBox }) {
  const current = useLiveValue(box.choiceField ?? "");
  const tripTank2 = useWellStore((s) => s.is_trip_tank_2_active);
  const pits = usePitChoices();
  if (!box.choiceField || !box.choiceSetter || !box.choices) return null;
  const choices = box.pit ? pits : box.tripTank ? tripTankChoices(tripTank2) : box.choices;
  const setter = box.choiceSetter;
  return (
    <ChoiceMenu
      name={box.name}
      choices={choices}
      current={current}
      onChoose={(v) => setLiveValue(setter, v)}
    />
  );
});

function StripValueBox({ box }: { box: StripBox }) {
  const chosen = useLiveValuesStore((s) =>
    box.choiceField ? (s as unknown as Record<string, unknown>)[box.choiceField] : undefined,
  );
  const field = box.field ?? String(chosen ?? "");
  const value = useLiveValue(field);
  const label = useLabel(field);
  const shownValue = readout(value, stripUnitEntry(field), useUnitSystem());
  const active = useLiveStatusStore((s) => (box.pit ? isActivePit(s.activePitArray, field) : false));
  const alarm = useAlarmLevel(field);
  return (
    <div className="ls-strip-box" data-box={box.name} data-field={field} data-alarm={alarm}>
      {box.choiceField && <Menu box={box} />}
      <span className="ls-strip-label">
        {label}:
        {active && (
          <PulsingSpan className="ls-active-pit" periodMs={1000} title="Active pit" data-active-pit={field}>
            {" "}
            ◉
          </PulsingSpan>
        )}
      </span>
      <br />
      <span className="ls-strip-value" data-readout={box.name}>
        {shown(shownValue.value)}
      </span>{" "}
      <span className="ls-strip-unit">{shownValue.unit}</span>
    </div>
  );
}

/** The strip: rig activity and the 22 parameter boxes (two rows of the 12-column grid). */
export function ReadoutStrip() {
  return (
    <div className="ls-strip">
      <RigActivityBox />
      {STRIP_BOXES.map((box) => (
        <StripValueBox key={box.name} box={box} />
      ))}
    </div>
  );
}

export default ReadoutStrip;
