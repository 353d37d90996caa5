import { ScreenTitle } from "./ScreenTitle";

export default function ChangeTxId() {
  return <ScreenTitle title="Change TXID" />;
}
