#include "workers/worker_runtime.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "common/log.h"

namespace farnook::workers {

struct WorkerRuntime::Instance final : WorkerContext, std::enable_shared_from_this<Instance> {
    Instance(WorkerRuntime& runtime, WorkerId id, std::string label, std::string kind)
        : runtime(runtime),
          id(id),
          label(std::move(label)),
          kind(std::move(kind)),
          owner("worker:" + std::to_string(id)),
          guard(ioc.get_executor()) {}

    WorkerRuntime& runtime;
    const WorkerId id;
    const std::string label;
    const std::string kind;
    const std::string owner;  // bus owner of all this worker's endpoints
    boost::asio::io_context ioc;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard;
    std::unique_ptr<Worker> worker;
    std::thread thread;
    std::atomic<bool> ending{false};
    std::atomic<bool> selfClosed{false};
    std::atomic<bool> done{false};  // the thread has returned

    boost::asio::io_context& io() override { return ioc; }

    void postToPage(boost::json::value data) override {
        if (ending) return;
        runtime.sink_(label, "worker.message",
                      boost::json::object{{"worker", id}, {"data", std::move(data)}});
    }

    void reportError(const std::string& text) override {
        log::error(kind, text);
        if (ending) return;
        runtime.sink_(label, "worker.error", boost::json::object{{"worker", id}, {"message", text}});
    }

    bus::MemberId openEndpoint(const std::string& channel,
                               std::function<void(const boost::json::value&)> onMessage) override {
        std::weak_ptr<Instance> weak = weak_from_this();
        auto handler = std::make_shared<std::function<void(const boost::json::value&)>>(std::move(onMessage));
        return runtime.hub_.join(owner, channel,
                                 [weak, handler](const std::string&, const boost::json::value& m) {
                                     auto self = weak.lock();
                                     if (!self || self->ending || !*handler) return;
                                     boost::asio::post(self->ioc, [self, handler, copy = m] {
                                         if (!self->ending) self->guarded([&] { (*handler)(copy); });
                                     });
                                 });
    }

    void postOnBus(bus::MemberId endpoint, const std::string& channel, boost::json::value message) override {
        runtime.hub_.postFromMember(endpoint, channel, message);
    }

    void close() override {
        if (ending.exchange(true)) return;
        selfClosed = true;
        runtime.hub_.leaveAll(owner);
        guard.reset();
        boost::asio::post(ioc, [this] { ioc.stop(); });
    }

    const std::filesystem::path& profile() const override { return runtime.paths_.profile; }
    const std::filesystem::path& feedConfig() const override { return runtime.paths_.feedConfig; }

    template <typename F>
    void guarded(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            reportError(e.what());
        } catch (...) {
            reportError("unknown error");
        }
    }

    void end() {
        if (ending.exchange(true)) return;
        runtime.hub_.leaveAll(owner);
        guard.reset();
        ioc.stop();
    }
};

WorkerRuntime::WorkerRuntime(bus::BusHub& hub, RuntimePaths paths, PageSink sink)
    : hub_(hub), paths_(std::move(paths)), sink_(std::move(sink)) {}

WorkerRuntime::~WorkerRuntime() {
    std::vector<std::shared_ptr<Instance>> all;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, w] : workers_) all.push_back(w);
        workers_.clear();
        for (auto& w : ended_) all.push_back(w);
        ended_.clear();
    }
    for (auto& w : all) w->end();
    for (auto& w : all)
        if (w->thread.joinable()) w->thread.join();
}

WorkerId WorkerRuntime::start(const std::string& label, const std::string& kind, std::string& error) {
    auto factory = findWorkerKind(kind);
    if (!factory) {
        error = "unknown worker kind: " + kind;
        return 0;
    }
    std::shared_ptr<Instance> instance;
    std::vector<std::shared_ptr<Instance>> finishedThreads;
    {
        std::lock_guard lock(mutex_);
        // Reap workers whose threads have returned, so a long run does not collect them.
        std::erase_if(ended_, [&](auto& w) {
            if (!w->done) return false;
            finishedThreads.push_back(w);
            return true;
        });
        instance = std::make_shared<Instance>(*this, next_++, label, kind);
        workers_.emplace(instance->id, instance);
    }
    for (auto& w : finishedThreads)
        if (w->thread.joinable()) w->thread.join();
    instance->worker = factory();
    instance->thread = std::thread([this, instance] {
        instance->guarded([&] { instance->worker->start(*instance); });
        for (;;) {
            try {
                instance->ioc.run();
                break;
            } catch (const std::exception& e) {  // a handler threw outside guarded(): report and go on
                instance->reportError(e.what());
            }
        }
        // Sockets and timers belong to this thread's loop: destroy the worker here.
        instance->worker.reset();
        if (instance->selfClosed) finished(instance->id);
        instance->done = true;
    });
    log::info("workers", "started " + kind + " #" + std::to_string(instance->id) + " for " + label);
    return instance->id;
}

bool WorkerRuntime::post(const std::string& label, WorkerId id, boost::json::value data) {
    std::shared_ptr<Instance> instance;
    {
        std::lock_guard lock(mutex_);
        auto it = workers_.find(id);
        if (it == workers_.end() || it->second->label != label) return false;
        instance = it->second;
    }
    if (instance->ending) return false;
    boost::asio::post(instance->ioc, [instance, data = std::move(data)] {
        if (!instance->ending) instance->guarded([&] { instance->worker->message(*instance, data); });
    });
    return true;
}

void WorkerRuntime::terminate(const std::string& label, WorkerId id) {
    std::shared_ptr<Instance> instance;
    {
        std::lock_guard lock(mutex_);
        auto it = workers_.find(id);
        if (it == workers_.end() || it->second->label != label) return;
        instance = it->second;
        workers_.erase(it);
        ended_.push_back(instance);  // joined when the runtime ends
    }
    instance->end();
}

void WorkerRuntime::terminateAll(const std::string& label) {
    std::vector<WorkerId> ids;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, w] : workers_)
            if (w->label == label) ids.push_back(id);
    }
    for (auto id : ids) terminate(label, id);
}

std::size_t WorkerRuntime::running() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void WorkerRuntime::finished(WorkerId id) {
    std::string label;
    {
        std::lock_guard lock(mutex_);
        auto it = workers_.find(id);
        if (it == workers_.end()) return;
        label = it->second->label;
        ended_.push_back(it->second);
        workers_.erase(it);
    }
    sink_(label, "worker.closed", boost::json::object{{"worker", id}});
}

}  // namespace farnook::workers
