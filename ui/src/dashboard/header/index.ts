// The dashboard's live header and status components; none needs props.
export { HeaderReadouts } from "./HeaderReadouts";
export { ReadoutStrip } from "./ReadoutStrip";
export { DrillingIndicators } from "./DrillingIndicators";
export { TopBarTimes } from "./TopBarTimes";
export { CloudStatus } from "./CloudStatus";
export { UpdatedTime } from "./UpdatedTime";
export { BlockPositionGauge } from "./BlockPositionGauge";
export { ColorPicker } from "./ColorPicker";
export { ChoiceMenu } from "./ChoiceMenu";
export { Toaster } from "./Toast";
export { showToast, dismissToast, toastStore, TOAST_DURATION_MS } from "./toastStore";
