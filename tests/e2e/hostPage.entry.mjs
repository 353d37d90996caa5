// The script of the host page (hostPage.mjs): the pages' own host module, reachable from the test.
import { BusEndpoint, startWorker } from "../../ui/src/host/index.ts";

let history = null;

// Asks the window's history worker (started on first use) for a window, as the first chart panel does;
// resolves with the chart_one_old result, or with null for the not-found notice.
function fetchHistory(request) {
  history ??= {
    worker: startWorker("history"),
    result: new BusEndpoint("chart_one_old"),
    notice: new BusEndpoint("global_channel"),
  };
  const { worker, result, notice } = history;
  return new Promise((resolve) => {
    result.onmessage = (e) => resolve(e.data);
    notice.onmessage = () => resolve(null);
    worker.postMessage({ action: "fetchOldData", data: { logger_ip: "", ...request } });
  });
}

globalThis.farnookHost = { BusEndpoint, startWorker, fetchHistory };
