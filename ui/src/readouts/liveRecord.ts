// The latest well record for the readouts (cards, card changers, gauges, tanks). The dashboard hands every
// record to the gauges on its in-window "well_data" event; the readouts take it from there once, and each
// readout writes its own value into the page without a render (`useLiveRecordShown`).
import { useLayoutEffect, useRef, type RefObject } from "react";
import { create } from "zustand";
import { dashboardEmitter, type DashboardEmitter } from "../dashboard/dashboardEmitter";

export type WellRecord = Readonly<Record<string, unknown>>;

export interface LiveRecordState {
  /** null until the first record after the dashboard opened */
  record: WellRecord | null;
}

export const useLiveRecordStore = create<LiveRecordState>()(() => ({ record: null }));

function isRecord(value: unknown): value is WellRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// The readouts show a record at most this often. A number that changes ten times a second cannot be read,
// and each showing costs the page its text, layout and paint work; the charts draw every record. A record
// that comes after a pause shows at once, and the newest held back shows at the latest when this much time
// has passed without another record (the last record of a burst is never left out).
export const SHOW_EVERY_MS = 250;

/** Follows the dashboard's "well_data" event; the returned function stops and forgets the last record. */
export function attachLiveRecord(
  emitter: DashboardEmitter = dashboardEmitter,
  now: () => number = () => performance.now(),
): () => void {
  useLiveRecordStore.setState({ record: null });
  let shownAt = -Infinity;
  let held: ReturnType<typeof setTimeout> | undefined;
  const show = (record: WellRecord) => {
    clearTimeout(held);
    held = undefined;
    shownAt = now();
    useLiveRecordStore.setState({ record });
  };
  const off = emitter.on("well_data", (record) => {
    if (!isRecord(record)) return;
    if (now() - shownAt >= SHOW_EVERY_MS) show(record);
    else {
      // Shown with the next record that is due, or on its own if none comes.
      clearTimeout(held);
      held = setTimeout(() => show(record), SHOW_EVERY_MS);
    }
  });
  return () => {
    off();
    clearTimeout(held);
    useLiveRecordStore.setState({ record: null });
  };
}

/**
 * Shows the latest record in the element the returned ref is put on: `show(element, record)` runs on every
 * record and after every render, and changes the element's text and attributes in place. A record then
 * costs no render at all (ten a second, thirty readouts); React renders a readout only when its own choices
 * (parameter, unit system, colour, range) change, and a new `show` takes effect at once.
 */
export function useLiveRecordShown<E extends Element>(
  show: (element: E, record: WellRecord | null) => void,
): RefObject<E | null> {
  const ref = useRef<E>(null);
  const latest = useRef(show);
  useLayoutEffect(() => {
    latest.current = show;
    if (ref.current) show(ref.current, useLiveRecordStore.getState().record);
  });
  useLayoutEffect(
    () =>
      useLiveRecordStore.subscribe(({ record }) => {
        if (ref.current) latest.current(ref.current, record);
      }),
    [],
  );
  return ref;
}
