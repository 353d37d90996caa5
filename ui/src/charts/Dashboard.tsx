import { ScreenTitle } from "../frame/ScreenTitle";

export default function Dashboard() {
  return <ScreenTitle title="Dashboard" />;
}
