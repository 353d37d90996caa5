#pragma once
// The process side of the page <-> process protocol (docs/bridge.md), shared by both backends.
#include <functional>
#include <string>

#include <boost/json/value.hpp>

#include "host/host_commands.h"
#include "host/windows.h"

namespace farnook::bridge {

constexpr int kProtocolVersion = 1;

class Bridge {
public:
    Bridge(host::Windows& windows, host::HostCommands& commands);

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
};

}  // namespace farnook::bridge
