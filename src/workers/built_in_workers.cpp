// The worker kinds the pages can start, by name.
#include "alarms/kick_monitor.h"
#include "feed/feed_worker.h"
#include "history/history_workers.h"
#include "history/local_data_workers.h"
#include "store/recorder.h"
#include "workers/worker.h"

namespace farnook::workers {

void registerBuiltInWorkers() {
    registerWorkerKind("kick_monitor", [] { return std::make_unique<alarms::KickMonitor>(); });
    registerWorkerKind("feed", [] { return std::make_unique<feed::FeedWorker>(); });
    registerWorkerKind("recorder", [] { return std::make_unique<store::RecorderWorker>(); });
    registerWorkerKind("history", [] { return std::make_unique<history::HistoryWorker>(); });
    registerWorkerKind("depth_marker", [] { return std::make_unique<history::DepthMarkerWorker>(); });
    registerWorkerKind("comment_read", [] { return std::make_unique<history::CommentReadWorker>(); });
    registerWorkerKind("clear_data", [] { return std::make_unique<history::ClearDataWorker>(); });
    registerWorkerKind("range", [] { return std::make_unique<history::RangeWorker>(); });
    registerWorkerKind("history_download", [] { return std::make_unique<history::HistoryDownloadWorker>(); });
    registerWorkerKind("comment_download", [] { return std::make_unique<history::CommentDownloadWorker>(); });
}

}  // namespace farnook::workers
