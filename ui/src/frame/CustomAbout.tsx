import { ScreenTitle } from "./ScreenTitle";

export default function CustomAbout() {
  return <ScreenTitle title="About" />;
}
