// The pit and trip tank gauges.
import { Placeholder } from "../dashboard/shell/Placeholder";

export function PitTanks() {
  return <Placeholder name="Mud pit tanks" />;
}
