// The worker kinds the pages can start, by name.
#include "alarms/kick_monitor.h"
#include "feed/feed_worker.h"
#include "workers/worker.h"

namespace farnook::workers {

void registerBuiltInWorkers() {
    registerWorkerKind("kick_monitor", [] { return std::make_unique<alarms::KickMonitor>(); });
    registerWorkerKind("feed", [] { return std::make_unique<feed::FeedWorker>(); });
}

}  // namespace farnook::workers
