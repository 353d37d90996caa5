// The gas ratio panel of the right column.
import { Placeholder } from "../dashboard/shell/Placeholder";

export function GasRatios() {
  return <Placeholder name="Gas composition / gas ratios" />;
}
