import { ScreenTitle } from "./ScreenTitle";

export default function Partners() {
  return <ScreenTitle title="Partners" />;
}
