#pragma once
// The feed worker (kind "feed"): holds the connection to the rig's broker, announces the viewer, decodes
// the rig's messages and hands them to its page; comments also go to the comments table and the bus.
// docs/feed.md describes the messages.
#include <boost/asio/steady_timer.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/settings_file.h"
#include "feed/mqtt_transport.h"
#include "feed/payload_codec.h"
#include "feed/realtime_client.h"
#include "feed/transport.h"
#include "workers/worker.h"

namespace farnook::feed {

// One row of the network table: where a `tx_network` name leads besides its host.
struct Network {
    std::string_view name;
    int port;
    std::string_view path;
    bool login;
};
const Network* findNetwork(std::string_view name);
// wss://host:port/path from the table and the settings file's endpoint.
std::string brokerUri(const Network& network, const settings::BrokerEndpoint& endpoint);

// The comments table as the feed uses it.
class CommentTable {
public:
    virtual ~CommentTable() = default;
    virtual bool insert(const boost::json::object& comment) = 0;
    virtual bool remove(const std::string& id) = 0;
};

// The row stored for an "annotation_added" comment.
boost::json::object commentRow(const boost::json::object& data);

class FeedWorker final : public workers::Worker {
public:
    using TransportFactory = std::function<std::unique_ptr<Transport>(workers::WorkerContext&, MqttOptions)>;
    using CommentTableFactory = std::function<std::unique_ptr<CommentTable>(workers::WorkerContext&)>;

    static constexpr std::chrono::milliseconds kPresencePeriod{3000};

    // Production: settings from the context's settings file, Paho, the profile's comments table.
    FeedWorker();
    // Tests: given settings (or the file when empty), transport and table.
    FeedWorker(std::optional<settings::FeedSettings> settings, TransportFactory transports,
               CommentTableFactory tables);
    ~FeedWorker() override;

    void start(workers::WorkerContext& context) override;
    void message(workers::WorkerContext& context, const boost::json::value& data) override;

    // One received MQTT message (topic, raw payload); public so tests can feed payloads directly.
    void receive(const std::string& topic, std::string_view payload);
    // Presence tick (the timer calls it every kPresencePeriod).
    void presenceTick();

    struct State {
        std::string transport;  // "MQTT" or "Ably"
        bool connected = false;
        bool blocked = false;
        bool access = false;
        std::string email, txId, network, clientIdentifier;
    };
    const State& state() const { return state_; }
    bool hasClient() const { return transport_ != nullptr; }
    const std::string& mqttClientId() const { return mqttClientId_; }

private:
    void startMqtt();
    void startRealtime();
    void receiveRealtime(const std::string& name, const std::string& data);
    void onConnected();
    void handleText(const std::string& topic, const std::string& text);
    void commentAdded(const boost::json::value& message);
    void commentDeleted(const boost::json::value& message);
    void allowedUsers(const boost::json::value& message);
    void schedulePresence();
    std::string topic(std::string_view suffix) const;

    std::optional<settings::FeedSettings> settings_;
    TransportFactory transports_;
    CommentTableFactory tables_;
    workers::WorkerContext* context_ = nullptr;
    State state_;
    std::optional<PayloadCodec> codec_;
    std::unique_ptr<Transport> transport_;
    std::unique_ptr<CommentTable> comments_;
    bus::MemberId commentsEndpoint_ = 0;
    std::unique_ptr<boost::asio::steady_timer> presence_;
    std::string mqttClientId_;
};

}  // namespace farnook::feed
