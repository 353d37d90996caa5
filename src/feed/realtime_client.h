#pragma once
// A client of the realtime service's WebSocket protocol (its JSON form) over Boost.Beast with TLS, on the
// worker's loop: connect with the API key, one channel attached, publish, receive by message name,
// heartbeats watched, reconnection of its own. The key travels only in the connection request; no reason,
// log line or error text carries it.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "feed/transport.h"

namespace farnook::feed {

struct RealtimeOptions {
    std::string host;  // host name or address; wss only, since the key is sent in the request
    int port = 443;
    std::string key;                                // "<app>.<key id>:<secret>"
    std::optional<std::filesystem::path> caBundle;  // else the system's authorities
    std::string channel;
    std::chrono::milliseconds retryPeriod{3000};
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds idleGrace{10000};  // beyond the service's announced idle interval
};

// "host", "host:port", "[v6]:port", optionally after "wss://". False for anything else (plain ws included).
bool parseRealtimeHost(std::string_view text, std::string& host, int& port);

// A message's `data` after undoing its `encoding` steps, last first: base64, utf-8, json (kept as JSON
// text). False, with `error` set, for an unknown step or bad data.
bool decodeMessageData(const boost::json::value* data, std::string_view encoding, std::string& out,
                       std::string& error);

// The texts the protocol names its connection query with; for tests.
std::string realtimeQuery(std::string_view key);

class RealtimeClient {
public:
    struct Handlers {
        std::function<void()> connected;                                    // CONNECTED from the service
        std::function<void()> disconnected;                                 // an established connection ended
        std::function<void(const std::string& reason, bool fatal)> failed;  // fatal: no more attempts
        std::function<void()> attempting;                                   // each attempt after the first
        std::function<void(const std::string& name, const std::string& data)> message;
    };

    RealtimeClient(boost::asio::io_context& io, RealtimeOptions options);
    ~RealtimeClient();
    RealtimeClient(const RealtimeClient&) = delete;
    RealtimeClient& operator=(const RealtimeClient&) = delete;

    void start(Handlers handlers);
    bool isConnected() const { return connected_; }
    bool isAttached() const { return attached_; }
    void subscribe(const std::string& name) { names_.insert(name); }
    // Dropped (false) while not connected, as the connection has no queue of its own.
    bool publish(const std::string& name, const std::string& data);

    struct Session;

private:
    friend struct Session;
    void connect();
    void frame(const std::shared_ptr<Session>& s, const std::string& text);
    void lost(const std::shared_ptr<Session>& s, const std::string& reason);
    void send(const boost::json::value& frame);
    void armIdle();
    std::string clean(std::string text) const;

    boost::asio::io_context& io_;
    RealtimeOptions options_;
    Handlers handlers_;
    std::shared_ptr<void> tls_;  // the TLS context, shared with live sessions
    std::shared_ptr<Session> session_;
    boost::asio::steady_timer retry_, idle_;
    std::set<std::string> names_;
    std::chrono::milliseconds maxIdle_{15000};
    std::int64_t msgSerial_ = 0;
    bool connected_ = false, attached_ = false, fatal_ = false, firstAttempt_ = true;
    std::chrono::steady_clock::time_point lastImmediate_{};
};

// The feed's second transport: topics are message names on the one channel.
class RealtimeTransport final : public Transport {
public:
    RealtimeTransport(boost::asio::io_context& io, RealtimeOptions options);
    // `connected` comes once, on the first connection; the client restores the channel after that itself.
    void start(Events events) override;
    bool isConnected() const override { return client_.isConnected(); }
    void subscribe(const std::string& topic) override { client_.subscribe(topic); }
    void publish(const std::string& topic, const std::string& payload, bool) override {
        client_.publish(topic, payload);
    }

private:
    RealtimeClient client_;
    Events events_;
    bool announced_ = false;
};

}  // namespace farnook::feed
