// The well information block and the tick timer readouts.
import { Placeholder } from "../dashboard/shell/Placeholder";

export function WellInformation() {
  return <Placeholder name="Well information" />;
}
