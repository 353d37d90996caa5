#pragma once
// The process side of the page <-> process protocol (docs/bridge.md), shared by both backends.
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
    Bridge(host::Windows& windows, host::HostCommands& commands);
    ~Bridge();

    // One frame from the page of `label`. Runs on the main thread; replies go through Windows' backend.
    void handle(const std::string& label, const std::string& frame);

    // Sends an event to every open window.
    void broadcastEvent(const std::string& name, const boost::json::value& payload);

    static std::string eventFrame(const std::string& name, const boost::json::value& payload);

    // Enables the bus and worker operations (docs/workers.md).
    void attachEngine(bus::BusHub& hub, workers::WorkerRuntime& workers);
    // Sends one event to the page of `label`, from any thread, in order.
    void sendEvent(const std::string& label, const std::string& name, boost::json::value payload);
    // A window is gone: its bus memberships end and its workers are terminated.
    void windowClosed(const std::string& label);

private:
    void reply(const std::string& label, const boost::json::value& id, const boost::json::value& result);
    void replyError(const std::string& label, const boost::json::value& id, const std::string& error);

    // Sends the event {members + data} when `data` is a column set (docs/bridge.md); false when it is not.
    bool sendColumns(const std::string& label, const std::string& name, boost::json::object members,
                     const boost::json::value& data);
    void postFrame(const std::string& label, std::string frame, bool binary);

    bool handleEngineOp(const std::string& label, const std::string& op, const boost::json::object& msg,
                        const boost::json::value& id);

    host::Windows& windows_;
    host::HostCommands& commands_;
    bus::BusHub* hub_ = nullptr;
    workers::WorkerRuntime* workers_ = nullptr;
    std::map<std::pair<std::string, std::string>, bus::MemberId> listening_;  // (label, channel)
    // Work finishing on other threads (http.request) hands its reply back only while the bridge exists.
    struct Liveness;
    std::shared_ptr<Liveness> live_;
};

}  // namespace farnook::bridge
