// The recording half of addNewPlotData: after the mirror update, the record goes to the process, which
// stores it (and, at most every 120 s, a depth marker) on a thread of its own. Importing this module turns
// recording on for the window; only the dashboard imports it.
import { recordWellRecordNative } from "../host";
import { setPlotDataRecorder, type WellRecord } from "./liveValuesStore";

export function recordWellRecord(record: WellRecord): void {
  try {
    recordWellRecordNative(record);
  } catch (error) {
    // Failures are logged and swallowed: the live display goes on.
    console.error("[TIMESTORE] - the record was not handed over for storing:", error);
  }
}

setPlotDataRecorder(recordWellRecord);
