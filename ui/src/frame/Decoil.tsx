import { ScreenTitle } from "./ScreenTitle";

export default function Decoil() {
  return <ScreenTitle title="Decoil" />;
}
