import { ScreenTitle } from "./ScreenTitle";

export default function Welcome() {
  return <ScreenTitle title="Welcome" />;
}
