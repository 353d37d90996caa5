#include "workers/worker.h"

#include <map>
#include <mutex>

namespace farnook::workers {
namespace {

std::mutex& kindsMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, WorkerFactory>& kinds() {
    static std::map<std::string, WorkerFactory> k;
    return k;
}

}  // namespace

void registerWorkerKind(const std::string& kind, WorkerFactory factory) {
    std::lock_guard lock(kindsMutex());
    kinds()[kind] = std::move(factory);
}

WorkerFactory findWorkerKind(const std::string& kind) {
    std::lock_guard lock(kindsMutex());
    auto it = kinds().find(kind);
    return it == kinds().end() ? WorkerFactory{} : it->second;
}

}  // namespace farnook::workers
