#pragma once
// MQTT 3.1.1 over WebSocket over TLS with Eclipse Paho's asynchronous client. Paho calls back on its own
// threads; every callback is handed to the worker's loop, so the transport's state is the worker's alone.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "feed/transport.h"

namespace farnook::feed {

struct MqttOptions {
    std::string uri;  // wss://host:port/path
    std::string clientId;
    std::optional<std::string> username, password;  // the broker login, on the networks that use one
    std::optional<std::filesystem::path> caBundle;  // else the system's authorities
    int keepAliveSeconds = 1000;
    int connectTimeoutSeconds = 30;
    std::chrono::milliseconds retryPeriod{3000};
};

class MqttTransport final : public Transport {
public:
    MqttTransport(boost::asio::io_context& io, MqttOptions options);
    ~MqttTransport() override;

    void start(Events events) override;
    bool isConnected() const override { return connected_; }
    void subscribe(const std::string& topic) override;
    void publish(const std::string& topic, const std::string& payload, bool retained) override;

    struct Shared;  // what Paho's callbacks reach

    // Paho's events, on the worker's loop.
    void connectSucceeded();
    void connectFailed(const std::string& reason);
    void lost(const std::string& reason);
    void deliver(const std::string& topic, const std::string& payload) { events_.message(topic, payload); }

private:
    void connect();
    void goOffline();

    boost::asio::io_context& io_;
    MqttOptions options_;
    Events events_;
    std::shared_ptr<Shared> shared_;
    std::uintptr_t key_ = 0;  // Paho's context for this transport
    void* client_ = nullptr;  // MQTTAsync
    boost::asio::steady_timer retry_;
    bool connected_ = false;
    bool connecting_ = false;
    bool offline_ = false;
    bool firstAttempt_ = true;
    std::chrono::steady_clock::time_point lastImmediate_{};
};

}  // namespace farnook::feed
