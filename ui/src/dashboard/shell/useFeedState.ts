// The feed dispatcher's connection and account state, for drawing.
import { useStore } from "zustand";
import { windowFeedDispatcher } from "../../feed/windowFeed";
import type { FeedState } from "../../feed/dispatcher";

export function useFeedState<T>(select: (state: FeedState) => T): T {
  return useStore(windowFeedDispatcher().state, select);
}
