#pragma once
// How the feed worker reaches the rig's publish/subscribe service. The MQTT broker is one transport; the
// realtime service is to be another with the same events. Every event is delivered on the worker's loop.
#include <functional>
#include <string>

namespace farnook::feed {

class Transport {
public:
    struct Events {
        std::function<void()> connected;                // the client reports itself connected
        std::function<void()> offline;                  // once per outage
        std::function<void(const std::string&)> error;  // a failed connect, with the client's reason
        std::function<void()> reconnecting;             // each new attempt after the first
        std::function<void(const std::string& topic, const std::string& payload)> message;
    };

    virtual ~Transport() = default;
    virtual void start(Events events) = 0;
    virtual bool isConnected() const = 0;
    virtual void subscribe(const std::string& topic) = 0;
    virtual void publish(const std::string& topic, const std::string& payload, bool retained) = 0;
};

}  // namespace farnook::feed
