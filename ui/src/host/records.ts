// Direct database operations: a well record handed to the process's recorder (op "store.record").
import { notify } from "./bridge";

/** Sends the record without waiting for an answer: recording must never delay the page. */
export function recordWellRecordNative(record: Record<string, unknown>): void {
  notify("store.record", { record });
}
