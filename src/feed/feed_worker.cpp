#include "feed/feed_worker.h"

#include <array>
#include <boost/json.hpp>
#include <random>

#include "common/js_date.h"
#include "common/js_number.h"
#include "common/json_text.h"
#include "common/log.h"
#include "store/comment_store.h"

namespace farnook::feed {
namespace {

namespace json = boost::json;
constexpr const char* kOrigin = "feed_worker";

constexpr std::array<Network, 8> kNetworks = {{
    {"Sembrin", 8884, "/mqtt", true},
    {"Pelmar", 8884, "/mqtt", true},
    {"Drovath", 8884, "/mqtt", true},
    {"Kelstraven", 8884, "/mqtt", true},
    {"Eclipse", 443, "/mqtt", false},
    {"Mosquitto", 8081, "/", false},
    {"Vantore #1", 8081, "", true},
    {"Vantore #2", 8883, "", true},
}};

constexpr std::array<const char*, 6> kChartSelections = {
    "chartThreeSelectOneSelected",  "chartThreeSelectTwoSelected",  "chartThreeSelectThreeSelected",
    "chartThreeSelectFourSelected", "chartThreeSelectFiveSelected", "chartThreeSelectSixSelected"};

// The base-36 digits of a random fraction from the eighth character of its text on, as the rig's viewers
// have always suffixed their client ids.
std::string randomSuffix() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 35), length(4, 6);
    std::string s;
    for (int n = length(device); n > 0; --n) s += kDigits[digit(device)];
    return s;
}

std::string textOf(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// {data, action} as copied from a received message; members the message lacks stay out.
json::object dataAndAction(const json::object& m) {
    json::object o;
    if (const auto* d = m.if_contains("data")) o["data"] = *d;
    if (const auto* a = m.if_contains("action")) o["action"] = *a;
    return o;
}

bool isAction(const json::object& m, std::string_view action) {
    const auto* a = m.if_contains("action");
    return a && a->is_string() && a->get_string() == action;
}

class StoreCommentTable final : public CommentTable {
public:
    explicit StoreCommentTable(const std::filesystem::path& profile) : store_(profile) {}
    bool insert(const json::object& comment) override { return store_.insert(comment); }
    bool remove(const std::string& id) override { return store_.remove(id); }

private:
    store::CommentStore store_;
};

}  // namespace

const Network* findNetwork(std::string_view name) {
    for (const auto& n : kNetworks)
        if (n.name == name) return &n;
    return nullptr;
}

std::string brokerUri(const Network& network, const settings::BrokerEndpoint& endpoint) {
    const std::string host = endpoint.host.find(':') != std::string::npos && endpoint.host.front() != '['
                                 ? "[" + endpoint.host + "]"
                                 : endpoint.host;
    const int port = endpoint.port.value_or(network.port);
    const std::string path = endpoint.path.value_or(std::string(network.path));
    return "wss://" + host + ":" + std::to_string(port) + path;
}

json::object commentRow(const json::object& data) {
    json::object row;
    const json::value id = data.contains("_id") ? data.at("_id") : json::value();
    row["id"] = id;
    row["_id"] = id;
    if (const auto* w = data.if_contains("well_id")) row["well_id"] = *w;
    const auto* comment = data.if_contains("comment");
    row["comment"] = comment ? js::toString(*comment) : std::string();
    // Stored times are ISO-8601 UTC texts; a time that is no date is stored as null.
    const auto time = js::toDate(data.if_contains("time"));
    row["time"] = time ? json::value(js::toIsoString(*time)) : json::value();
    row["comment_depth"] = data.contains("measured_depth") ? data.at("measured_depth") : json::value();
    if (const auto* b = data.if_contains("bgcolor")) row["bgcolor"] = *b;
    row["textcolor"] = "black";
    for (const char* key : kChartSelections) {
        const auto* v = data.if_contains(key);
        row[key] = v && !v->is_null() ? *v : json::value("");
    }
    return row;
}

FeedWorker::FeedWorker()
    : FeedWorker(
          std::nullopt,
          [](workers::WorkerContext& c, MqttOptions o) -> std::unique_ptr<Transport> {
              return std::make_unique<MqttTransport>(c.io(), std::move(o));
          },
          [](workers::WorkerContext& c) -> std::unique_ptr<CommentTable> {
              return std::make_unique<StoreCommentTable>(c.profile());
          }) {}

FeedWorker::FeedWorker(std::optional<settings::FeedSettings> settings, TransportFactory transports,
                       CommentTableFactory tables)
    : settings_(std::move(settings)), transports_(std::move(transports)), tables_(std::move(tables)) {}

FeedWorker::~FeedWorker() = default;

void FeedWorker::start(workers::WorkerContext& context) {
    context_ = &context;
    commentsEndpoint_ = context.openEndpoint("comments");
    if (!settings_) {
        auto loaded = settings::loadFeedSettings(context.feedConfig());
        if (loaded.settings)
            settings_ = std::move(loaded.settings);
        else
            log::error(kOrigin, loaded.error + "; the feed will not connect");
    }
    if (settings_) codec_.emplace(settings_->passphrase, settings_->maxInflatedBytes);
    presence_ = std::make_unique<boost::asio::steady_timer>(context.io());
    schedulePresence();
}

void FeedWorker::message(workers::WorkerContext&, const json::value& data) {
    const auto* m = data.if_object();
    if (!m || !isAction(*m, "connect")) return;
    const auto* d = m->if_contains("data");
    const json::object empty;
    const json::object& identity = d && d->is_object() ? d->get_object() : empty;
    const std::string type = textOf(*m, "type");
    if (type != "MQTT" && type != "Ably") return;
    state_.transport = type;
    state_.email = textOf(identity, "email_address");
    state_.txId = textOf(identity, "tx_id");
    state_.network = textOf(identity, "tx_network");
    state_.clientIdentifier = textOf(identity, "unique_client_identifier");
    if (type == "MQTT")
        startMqtt();
    else
        startRealtime();
}

std::string FeedWorker::topic(std::string_view suffix) const {
    return "korvane/" + state_.txId + "/" + std::string(suffix);
}

void FeedWorker::startMqtt() {
    const Network* network = findNetwork(state_.network);
    if (!network) return;    // a network not in the table starts no connection
    if (!settings_) return;  // the settings error was logged at start
    const auto endpoint = settings_->networks.find(std::string(network->name));
    if (endpoint == settings_->networks.end()) {
        log::warning(kOrigin,
                     "No broker endpoint for the network " + state_.network + " in the feed settings");
        return;
    }
    MqttOptions o;
    o.uri = brokerUri(*network, endpoint->second);
    mqttClientId_ = state_.email + randomSuffix();
    o.clientId = mqttClientId_;
    if (network->login) {
        o.username = settings_->brokerUser;
        o.password = settings_->brokerPassword;
    }
    o.caBundle = settings_->caBundle;

    // A second start replaces the first connection instead of leaving it open beside the new one.
    transport_.reset();
    state_.connected = false;
    try {
        transport_ = transports_(*context_, std::move(o));
    } catch (const std::exception& e) {
        log::error(kOrigin, std::string("❌ [MQTT] - An error has occurred: ") + e.what());
        return;
    }
    Transport::Events events;
    events.connected = [this] { onConnected(); };
    events.offline = [this] {
        state_.connected = false;
        context_->postToPage(json::object{{"mqtt_disconnected", true}});
    };
    events.error = [this](const std::string& reason) {
        state_.connected = false;
        log::error(kOrigin, "❌ [MQTT] - An error has occurred: " + reason);
    };
    events.reconnecting = [] { log::log(kOrigin, "✅ [MQTT] - Reconnecting..."); };
    events.message = [this](const std::string& t, const std::string& payload) { receive(t, payload); };
    transport_->start(std::move(events));
}

void FeedWorker::startRealtime() {
    if (!settings_) return;  // the settings error was logged at start
    RealtimeOptions o;
    if (settings_->realtimeKey.empty() || !parseRealtimeHost(settings_->realtimeHost, o.host, o.port)) {
        log::warning(kOrigin,
                     "No usable realtime.key and realtime.host in the feed settings; not connecting");
        return;
    }
    o.key = settings_->realtimeKey;
    o.caBundle = settings_->caBundle;
    o.channel = "quenbrask/" + state_.txId;
    transport_.reset();
    state_.connected = false;
    transport_ = std::make_unique<RealtimeTransport>(context_->io(), std::move(o));
    Transport::Events events;
    events.connected = [this] {  // the first connection only; the client restores the channel itself
        state_.connected = true;
        transport_->publish("korvane/online/" + state_.txId + "/" + state_.email, "\"true\"", false);
        context_->postToPage(json::object{{"mqtt_connected", true}});
        for (const std::string& t :
             {topic("welldata"), topic("users/messages/" + state_.email), topic("comment/add"),
              topic("comment/delete"), topic("users/remote/disconnectall"),
              topic("users/remote/disconnect/" + state_.email), topic("users/remote/allowedusers"),
              topic("logger/status"), topic("config")})
            transport_->subscribe(t);
    };
    events.offline = [] {};  // this path posts no disconnection status
    events.error = [](const std::string& reason) {
        log::error(kOrigin, "❌ [Ably] - An error has occurred: " + reason);
    };
    events.reconnecting = [] { log::log(kOrigin, "✅ [Ably] - Reconnecting..."); };
    events.message = [this](const std::string& name, const std::string& data) {
        receiveRealtime(name, data);
    };
    transport_->start(std::move(events));
}

void FeedWorker::receiveRealtime(const std::string& name, const std::string& data) {
    if (name == topic("welldata")) {
        if (state_.blocked) {
            log::log(kOrigin,
                     "Current user: " + state_.email +
                         " is blocked. Please contact the transmitting rig to unblock your account.");
            context_->postToPage(json::object{{"type", "account"}, {"is_blocked", true}});
            return;
        }
        context_->postToPage(json::object{{"type", "account"}, {"is_blocked", false}});
        std::string text;
        CodecError e = inflate(data, codec_ ? codec_->inflateLimit() : kDefaultInflateLimit, text);
        if (e == CodecError::None && !isValidUtf8(text)) e = CodecError::Utf8;
        if (e != CodecError::None) {
            log::warning(kOrigin, "Dropped a message on " + name + ": " + describe(e));
            return;
        }
        context_->postToPage(json::string(text));
        return;
    }
    if (name == topic("comment/add") || name == topic("comment/delete") ||
        name == topic("users/remote/allowedusers")) {
        handleText(name, data);
        return;
    }
    log::log(kOrigin, "Ably Message received: " + data);
}

void FeedWorker::onConnected() {
    if (transport_->isConnected()) {
        state_.connected = true;
        transport_->publish("korvane/online/" + state_.txId + "/" + state_.email, "\"true\"", true);
        transport_->publish(topic("welldata"), "", true);  // removes the retained data message
        context_->postToPage(json::object{{"mqtt_connected", true}});
    }
    for (const std::string& t :
         {topic("welldata"), topic("users/messages/" + state_.email), topic("comment/add"),
          topic("comment/delete"), topic("users/remote/disconnectall"),
          topic("users/remote/disconnect/" + state_.email), topic("users/remote/allowedusers"),
          topic("logger/status"), topic("config")})
        transport_->subscribe(t);
}

void FeedWorker::schedulePresence() {
    presence_->expires_after(kPresencePeriod);
    presence_->async_wait([this](const boost::system::error_code& ec) {
        if (ec) return;
        presenceTick();
        schedulePresence();
    });
}

void FeedWorker::presenceTick() {
    if (state_.blocked) {
        log::log(kOrigin, "Your account is currently blocked. NO PRESENCE INFO SENT");
        return;
    }
    if (transport_ && state_.connected) {  // on the realtime path: once the channel exists
        const json::object presence{
            {"action", "me_connected"},
            {"data",
             {{"email_address", state_.email}, {"client_unique_identifier", state_.clientIdentifier}}}};
        transport_->publish(topic("users/connected/user"), json::serialize(presence), false);
    } else if (state_.transport != "Ably") {
        log::log(kOrigin, "❌ NOT SENDING STATUS TO: users/connected/user");
    }
}

void FeedWorker::receive(const std::string& t, std::string_view payload) {
    if (!codec_ || payload.empty()) return;  // the empty retained data message, among others
    json::value first;
    if (const CodecError e = codec_->decode(payload, first); e != CodecError::None) {
        log::warning(kOrigin, "Dropped a message on " + t + ": " + describe(e));
        return;
    }
    if (isFalsy(first)) return;
    const std::string text = js::toString(first);

    if (t == topic("welldata")) {
        if (state_.blocked) {
            log::log(kOrigin,
                     "Current user: " + state_.email + " is blocked. Please contact the transmitting rig.");
            context_->postToPage(json::object{{"type", "account"}, {"is_blocked", true}});
            return;
        }
        context_->postToPage(json::string(text));
        return;
    }
    handleText(t, text);
}

void FeedWorker::handleText(const std::string& t, const std::string& text) {
    if (t == topic("users/remote/disconnectall") || t == topic("users/remote/disconnect/" + state_.email)) {
        state_.access = false;
        return;
    }
    const bool add = t == topic("comment/add"), del = t == topic("comment/delete"),
               config = t == topic("config"), allowed = t == topic("users/remote/allowedusers"),
               status = t == topic("logger/status");
    if (!(add || del || config || allowed || status)) return;  // users/messages/<email>: not acted on

    boost::system::error_code ec;
    const json::value message = json_text::parse(text, ec);
    if (ec) {
        log::warning(kOrigin, "Dropped a message on " + t + ": not valid JSON");
        return;
    }
    if (add)
        commentAdded(message);
    else if (del)
        commentDeleted(message);
    else if (config) {
        json::object out{{"type", "config"}};
        if (const auto* m = message.if_object(); m && m->contains("data")) out["data"] = m->at("data");
        context_->postToPage(std::move(out));
    } else if (allowed)
        allowedUsers(message);
}

void FeedWorker::commentAdded(const json::value& message) {
    const auto* m = message.if_object();
    if (!m) return;
    context_->postOnBus(commentsEndpoint_, "comments", dataAndAction(*m));
    if (!isAction(*m, "annotation_added")) return;
    const auto* data = m->if_contains("data");
    if (!data || !data->is_object() || !data->get_object().contains("_id")) {
        log::error(kOrigin, "A comment without _id was not stored");
        return;
    }
    if (!comments_) comments_ = tables_(*context_);
    comments_->insert(commentRow(data->get_object()));  // a refused id is logged by the store
}

void FeedWorker::commentDeleted(const json::value& message) {
    const auto* m = message.if_object();
    if (!m || !isAction(*m, "annotation_deleted")) return;
    const auto* data = m->if_contains("data");
    if (!comments_) comments_ = tables_(*context_);
    comments_->remove(data ? js::toString(*data) : std::string("undefined"));
    context_->postOnBus(commentsEndpoint_, "comments", dataAndAction(*m));
}

void FeedWorker::allowedUsers(const json::value& message) {
    const auto* m = message.if_object();
    const auto* list = m ? m->if_contains("data") : nullptr;
    if (!list || !list->is_array()) return;
    const json::object* entry = nullptr;
    for (const auto& e : list->get_array()) {
        const auto* o = e.if_object();
        const auto* email = o ? o->if_contains("email") : nullptr;
        if (email && email->is_string() && email->get_string() == state_.email) {
            entry = o;
            break;
        }
    }
    if (!entry) {
        state_.blocked = true;
        return;
    }
    const auto* flag = entry->if_contains("is_blocked");
    state_.blocked = flag && !isFalsy(*flag);
    context_->postToPage(json::object{{"is_blocked", state_.blocked}});
    if (state_.blocked) {
        state_.access = false;
        context_->postToPage(json::object{{"type", "account_is_blocked"},
                                          {"title", "You have been blocked!!!"},
                                          {"body",
                                           "You have been blocked from receiving data from the rig. Please "
                                           "make sure you're not sharing your "
                                           "credentials with anyone. Contact the Rig for support."}});
    } else {
        state_.access = true;
    }
}

}  // namespace farnook::feed
