#pragma once
// The process side of the page <-> process protocol (docs/bridge.md), shared by both backends.
#include <boost/json/value.hpp>
#include <functional>
#include <memory>
#include <string>

#include "host/host_commands.h"
#include "host/windows.h"

namespace farnook::bridge {

constexpr int kProtocolVersion = 1;

class Bridge {
public:
    Bridge(host::Windows& windows, host::HostCommands& commands);
    ~Bridge();

    // One frame from the page of `label`. Runs on the main thread; replies go through Windows' backend.
    void handle(const std::string& label, const std::string& frame);

    // Sends an event to every open window.
    void broadcastEvent(const std::string& name, const boost::json::value& payload);

    static std::string eventFrame(const std::string& name, const boost::json::value& payload);

private:
    void reply(const std::string& label, const boost::json::value& id, const boost::json::value& result);
    void replyError(const std::string& label, const boost::json::value& id, const std::string& error);

    host::Windows& windows_;
    host::HostCommands& commands_;
    // Work finishing on other threads (http.request) hands its reply back only while the bridge exists.
    struct Liveness;
    std::shared_ptr<Liveness> live_;
};

}  // namespace farnook::bridge
