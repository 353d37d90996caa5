// The four card changers of the header row.
import { Placeholder } from "../dashboard/shell/Placeholder";

export function CardChangers() {
  return <Placeholder name="Card changers" className="shell-card-changers" />;
}
