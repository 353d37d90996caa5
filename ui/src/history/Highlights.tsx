import { ScreenTitle } from "../frame/ScreenTitle";

export default function Highlights() {
  return <ScreenTitle title="Highlights" />;
}
