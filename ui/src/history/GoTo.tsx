import { ScreenTitle } from "../frame/ScreenTitle";

export default function GoTo() {
  return <ScreenTitle title="Go To" />;
}
