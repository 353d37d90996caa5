#pragma once
// The process side of the page <-> process protocol (docs/bridge.md), shared by both backends.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bus/bus_hub.h"
#include "host/host_commands.h"
#include "host/windows.h"
#include "workers/worker_runtime.h"

namespace farnook::bridge {

constexpr int kProtocolVersion = 2;

class Bridge {
public:
    // Untitled dialogs and notifications take the product name of `commands.options()`.
    Bridge(host::Windows& windows, host::HostCommands& commands);
    ~Bridge();

    // The answer to one request. Copyable, so an operation may answer later; answer once, on the main thread.
    class Reply {
    public:
        void ok(const boost::json::value& result) const;
        // The page's call fails with `text`.
        void error(const std::string& text) const;
        // The same, and a warning in the log: the frame itself was wrong.
        void refuse(const std::string& text) const;

    private:
        friend class Bridge;
        Reply(Bridge& bridge, std::string label, boost::json::value id)
            : bridge_(&bridge), label_(std::move(label)), id_(std::move(id)) {}
        Bridge* bridge_;
        std::string label_;
        boost::json::value id_;  // null: the page wants no answer
    };

    // Handles frame {"op": name, ...} from the page of `label`, on the main thread. An exception it throws
    // is answered as an internal error.
    using Operation =
        std::function<void(const std::string& label, const boost::json::object& frame, const Reply& reply)>;

    // Adds an operation by name (the table in docs/bridge.md). The bridge adds its own; the program adds
    // those that reach a feature. Throws std::logic_error for a name that is taken.
    void addOperation(const std::string& name, Operation operation);

    // One frame from the page of `label`. Runs on the main thread; replies go through Windows' backend.
    void handle(const std::string& label, const std::string& frame);

    // Sends an event to every open window.
    void broadcastEvent(const std::string& name, const boost::json::value& payload);

    static std::string eventFrame(const std::string& name, const boost::json::value& payload);

    // Adds the bus and worker operations (docs/workers.md).
    void attachEngine(bus::BusHub& hub, workers::WorkerRuntime& workers);
    // Sends one event to the page of `label`, from any thread, in order.
    void sendEvent(const std::string& label, const std::string& name, boost::json::value payload);
    // A window is gone: its bus memberships end and its workers are terminated.
    void windowClosed(const std::string& label);

private:
    void addPageOperations();
    void addEngineOperations();

    void reply(const std::string& label, const boost::json::value& id, const boost::json::value& result);
    void replyError(const std::string& label, const boost::json::value& id, const std::string& error);

    // Sends the event {members + data} when `data` is a column set (docs/bridge.md); false when it is not.
    bool sendColumns(const std::string& label, const std::string& name, boost::json::object members,
                     const boost::json::value& data);
    void postFrame(const std::string& label, std::string frame, bool binary);

    host::Windows& windows_;
    host::HostCommands& commands_;
    std::map<std::string, Operation, std::less<>> operations_;
    bus::BusHub* hub_ = nullptr;
    workers::WorkerRuntime* workers_ = nullptr;
    std::map<std::pair<std::string, std::string>, bus::MemberId> listening_;  // (label, channel)
    // Work finishing on other threads (http.request) hands its reply back only while the bridge exists.
    struct Liveness;
    std::shared_ptr<Liveness> live_;
    static void postFrameWhileLive(const std::shared_ptr<Liveness>& live, const std::string& label,
                                   std::string frame, bool binary);
    // What each listening page was last told of the channels others hear (the bus.audience event).
    struct Audiences;
    std::shared_ptr<Audiences> audiences_;
};

}  // namespace farnook::bridge
