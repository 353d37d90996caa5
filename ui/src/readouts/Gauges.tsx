// The six dial gauges of the right column.
import { Placeholder } from "../dashboard/shell/Placeholder";

export function Gauges() {
  return (
    <div className="shell-gauges">
      {["Pump", "Block", "Rotary", "HKLD", "Temp", "WOB"].map((g) => (
        <Placeholder key={g} name={g} />
      ))}
    </div>
  );
}
