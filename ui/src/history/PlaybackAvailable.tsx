import { ScreenTitle } from "../frame/ScreenTitle";

export default function PlaybackAvailable() {
  return <ScreenTitle title="Cloud Playback" />;
}
