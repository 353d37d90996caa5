// Small hooks the header components share: labels, the unit system, the live-values store by field name and the
// dispatcher's indicators.
import { useStore } from "zustand";
import { useLiveValuesStore } from "../../history/liveValuesStore";
import { useAliasStore } from "../../readouts/aliasStore";
import { windowFeedDispatcher } from "../../feed/windowFeed";
import type { FeedState } from "../../feed/dispatcher";
import { useLiveStatusStore } from "../liveStatusStore";

type AnyState = Record<string, unknown>;

/**
 * The label of a parameter (alias key without "_alias"): as read when the dashboard opened and changed by
 * "alias_change"; before the live status is attached, the alias store's current value.
 */
export function useLabel(parameter: string): string {
  const held = useLiveStatusStore((s) => s.labels[parameter]);
  const stored = useAliasStore((s) => (s as unknown as AnyState)[`${parameter}_alias`]);
  if (held !== undefined) return held;
  return stored === undefined || stored === null ? "" : String(stored);
}

/** One live-values store field by name. */
export function useLiveValue(field: string): unknown {
  return useLiveValuesStore((s) => (s as unknown as AnyState)[field]);
}

/** Calls a live-values store setter by name (the strip's choice menus). */
export function setLiveValue(setter: string, value: unknown): void {
  const set = (useLiveValuesStore.getState() as unknown as AnyState)[setter];
  if (typeof set === "function") (set as (v: unknown) => void)(value);
}

export function useUnitSystem(): string {
  return useLiveValuesStore((s) => s.current_unit);
}

/** The dispatcher's connection and account indicators (the window's one dispatcher). */
export function useFeedState<T>(selector: (state: FeedState) => T): T {
  return useStore(windowFeedDispatcher().state, selector);
}

/** A value as text: as received, "" for none. */
export function shown(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}
