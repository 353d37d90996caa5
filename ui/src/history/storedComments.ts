// The stored comments of a well, read by a one-job native worker ("comment_read", docs/workers.md) so the
// page never waits on the database.
import { startWorker } from "../host";

interface OneJobWorker {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(data: unknown): void;
  terminate(): void;
}

export function readWellComments(
  wellId: unknown,
  start: (kind: string) => OneJobWorker = startWorker,
): Promise<unknown[]> {
  return new Promise((resolve, reject) => {
    const worker = start("comment_read");
    worker.onmessage = (event) => {
      worker.terminate();
      resolve(Array.isArray(event.data) ? (event.data as unknown[]) : []);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message));
    };
    worker.postMessage({ action: "readComments", data: { wellid: wellId } });
  });
}
