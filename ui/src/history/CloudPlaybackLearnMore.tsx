import { ScreenTitle } from "../frame/ScreenTitle";

export default function CloudPlaybackLearnMore() {
  return <ScreenTitle title="About Cloud Playback" />;
}
