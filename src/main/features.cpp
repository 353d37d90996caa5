#include "main/features.h"

#include "alarms/kick_monitor.h"
#include "export/export_worker.h"
#include "feed/feed_worker.h"
#include "history/history_workers.h"
#include "history/local_data_workers.h"
#include "store/recorder.h"
#include "workers/worker.h"

namespace farnook {

void registerBuiltInWorkers() {
    using workers::registerWorkerKind;
    registerWorkerKind("kick_monitor", [] { return std::make_unique<alarms::KickMonitor>(); });
    registerWorkerKind("feed", [] { return std::make_unique<feed::FeedWorker>(); });
    registerWorkerKind("recorder", [] { return std::make_unique<store::RecorderWorker>(); });
    registerWorkerKind("history", [] { return std::make_unique<history::HistoryWorker>(); });
    registerWorkerKind("depth_marker", [] { return std::make_unique<history::DepthMarkerWorker>(); });
    registerWorkerKind("comments", [] { return std::make_unique<history::CommentsWorker>(); });
    registerWorkerKind("clear_data", [] { return std::make_unique<history::ClearDataWorker>(); });
    registerWorkerKind("range", [] { return std::make_unique<history::RangeWorker>(); });
    registerWorkerKind("history_download", [] { return std::make_unique<history::HistoryDownloadWorker>(); });
    registerWorkerKind("comment_download", [] { return std::make_unique<history::CommentDownloadWorker>(); });
    registerWorkerKind("export", [] { return std::make_unique<exporting::ExportWorker>(); });
}

void addFeatureOperations(bridge::Bridge& bridge, workers::WorkerRuntime& workers) {
    bridge.addOperation("store.record", [&workers](const std::string& label, const boost::json::object& frame,
                                                   const bridge::Bridge::Reply& reply) {
        // Recording runs on the window's recorder thread; the page never waits for it.
        const boost::json::value* record = frame.if_contains("record");
        store::recordFromPage(workers, label, record ? *record : boost::json::value());
        reply.ok(nullptr);
    });
}

}  // namespace farnook
