// The copyright block under the right column.
import { Placeholder } from "../dashboard/shell/Placeholder";

export function RightsNotice() {
  return <Placeholder name="Rights notice" />;
}
