// The three time-log chart panels side by side.
import { Placeholder } from "../dashboard/shell/Placeholder";

export function ChartPanels() {
  return (
    <>
      {["Chart One", "Chart Two", "Chart Three"].map((name) => (
        <Placeholder key={name} name={name} className="shell-chart" />
      ))}
    </>
  );
}
