import { ScreenTitle } from "../frame/ScreenTitle";

export default function Pelmora() {
  return <ScreenTitle title="Pelmora" />;
}
