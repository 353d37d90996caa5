// The latest well record for the readouts (cards, card changers, gauges, tanks). The dashboard hands every
// record to the gauges on its in-window "well_data" event; the readouts take it from there once, and each
// readout picks its own value with a selector, so a record re-renders only the readouts whose text changed.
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

/** Follows the dashboard's "well_data" event; the returned function stops and forgets the last record. */
export function attachLiveRecord(emitter: DashboardEmitter = dashboardEmitter): () => void {
  useLiveRecordStore.setState({ record: null });
  const off = emitter.on("well_data", (record) => {
    if (isRecord(record)) useLiveRecordStore.setState({ record });
  });
  return () => {
    off();
    useLiveRecordStore.setState({ record: null });
  };
}
