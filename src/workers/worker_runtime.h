#pragma once
// Starts, feeds and ends native workers on behalf of pages.
#include <boost/json/value.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus/bus_hub.h"
#include "workers/worker.h"

namespace farnook::workers {

using WorkerId = std::uint64_t;

// What reaches a page: `event` is "worker.message" (payload {worker, data}), "worker.error"
// ({worker, message}) or "worker.closed" ({worker}). Called on a worker thread; must only queue.
using PageSink =
    std::function<void(const std::string& label, const std::string& event, boost::json::value payload)>;

struct RuntimePaths {
    std::filesystem::path profile;
    std::filesystem::path feedConfig;
};

class WorkerRuntime {
public:
    WorkerRuntime(bus::BusHub& hub, RuntimePaths paths, PageSink sink);
    ~WorkerRuntime();  // ends every worker and waits for its thread

    // Starts a worker of `kind` for the page of `label`. Returns 0 and sets `error` for an unknown kind.
    WorkerId start(const std::string& label, const std::string& kind, std::string& error);
    // Queues a message for the worker; false when it no longer exists.
    bool post(const std::string& label, WorkerId id, boost::json::value data);
    void terminate(const std::string& label, WorkerId id);
    void terminateAll(const std::string& label);
    std::size_t running() const;

private:
    struct Instance;
    void finished(WorkerId id);

    bus::BusHub& hub_;
    RuntimePaths paths_;
    PageSink sink_;
    mutable std::mutex mutex_;
    WorkerId next_ = 1;
    std::map<WorkerId, std::shared_ptr<Instance>> workers_;
    std::vector<std::shared_ptr<Instance>> ended_;  // threads still to join
};

}  // namespace farnook::workers
