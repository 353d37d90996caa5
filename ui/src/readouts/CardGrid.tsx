// The twelve-card grid of live values.
import { Placeholder } from "../dashboard/shell/Placeholder";

export function CardGrid() {
  return <Placeholder name="Card grid" className="shell-cards" />;
}
