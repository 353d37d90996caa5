// Deleting the recorded playback data of this computer on request (welcome screen and dashboard menu):
// ask, run the clearing worker, and say when it is done. One clearing at a time per window.
import { confirm, startWorker, type NativeWorker } from "../host";

let running: NativeWorker | null = null;

export interface ClearingEvents {
  /** the worker has been started */
  started?(): void;
  /** the worker answered "Done!" */
  cleared?(): void;
  /** the clearing is over, cleared or failed */
  ended?(): void;
}

/** Asks "Clear Data?"; on yes clears the playback data. Resolves once the question is answered. */
export async function askAndClearPlaybackData(events: ClearingEvents = {}): Promise<void> {
  if (running) return;
  const go = await confirm("Clear Data?", {
    title: "Clear Playback Data?",
    type: "warning",
    okLabel: "Clear",
    cancelLabel: "Cancel",
  }).catch((error: unknown) => {
    console.error(`clear data: ${String(error)}`);
    return false;
  });
  if (!go || running) return;
  const worker = startWorker("clear_data");
  running = worker;
  events.started?.();
  const finish = () => {
    worker.terminate();
    running = null;
    events.ended?.();
  };
  worker.onmessage = (event) => {
    if (event.data !== "Done!") {
      console.warn("clearing worker said:", event.data);
      return;
    }
    console.log("Cache cleared successfully!");
    finish();
    events.cleared?.();
  };
  worker.onerror = (event) => {
    // No clearing happened (the worker did not start or broke off): say nothing of success.
    console.error(`clearing data failed: ${event.message}`);
    finish();
  };
  worker.postMessage({ clear: true });
}
