// Direct database operations: a well record handed to the process's recorder (op "store.record"), and a
// well's stored comments read by a native worker (kind "comments").
import { notify } from "./bridge";
import { startWorker } from "./workers";

/** Sends the record without waiting for an answer: recording must never delay the page. */
export function recordWellRecordNative(record: Record<string, unknown>): void {
  notify("store.record", { record });
}

/**
 * The stored comments of one well (`well_id` equal in type and value), each as stored, in no set order.
 * Rejects with the worker's error text when the comments database cannot be read.
 */
export function readWellComments(wellId: unknown): Promise<Record<string, unknown>[]> {
  const worker = startWorker("comments");
  return new Promise<Record<string, unknown>[]>((resolve, reject) => {
    worker.onmessage = (event) => {
      const list: unknown = event.data;
      if (Array.isArray(list))
        resolve(list.filter((c): c is Record<string, unknown> => typeof c === "object" && c !== null));
      else reject(new Error("the comments answer is not a list"));
    };
    worker.onerror = (event) => reject(new Error(event.message));
    worker.postMessage({ wellid: wellId });
  }).finally(() => worker.terminate());
}
