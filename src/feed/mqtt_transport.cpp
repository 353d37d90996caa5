#include "feed/mqtt_transport.h"

#include <MQTTAsync.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>

#include "common/log.h"

namespace farnook::feed {

struct MqttTransport::Shared {
    std::mutex mutex;
    std::atomic<bool> alive{true};
    boost::asio::io_context& io;
    MqttTransport* owner;  // touched on the worker's loop only, while alive
    std::string sslError;  // last TLS error text from Paho, guarded by mutex

    Shared(boost::asio::io_context& io, MqttTransport* owner) : io(io), owner(owner) {}

    // Hands `f(owner)` to the worker's loop. Under the mutex, so once the owner has cleared `alive` (on
    // its loop, before the loop ends) nothing more is queued.
    template <typename F>
    void post(F f) {
        std::lock_guard lock(mutex);
        if (!alive) return;
        boost::asio::post(io, [self = this->shared(), f = std::move(f)]() mutable {
            if (self->alive) f(*self->owner);
        });
    }
    std::shared_ptr<Shared> shared();
    std::weak_ptr<Shared> weak;
};

namespace {

// Paho gets a number, not a pointer: a callback that runs while a transport is destroyed finds nothing.
std::mutex registryMutex;
std::map<std::uintptr_t, std::weak_ptr<MqttTransport::Shared>> registry;
std::uintptr_t nextKey = 1;

std::shared_ptr<MqttTransport::Shared> lookup(void* context) {
    std::lock_guard lock(registryMutex);
    auto it = registry.find(reinterpret_cast<std::uintptr_t>(context));
    return it == registry.end() ? nullptr : it->second.lock();
}

std::string failureText(MQTTAsync_failureData* response) {
    if (!response) return "connection failed";
    std::string text = response->message ? response->message : MQTTAsync_strerror(response->code);
    return text + " (code " + std::to_string(response->code) + ")";
}

void onConnectionLost(void* context, char* cause) {
    if (auto s = lookup(context)) {
        std::string reason = cause ? cause : "connection lost";
        s->post([reason](MqttTransport& t) { t.lost(reason); });
    }
    if (cause) MQTTAsync_free(cause);
}

int onMessageArrived(void* context, char* topicName, int topicLen, MQTTAsync_message* message) {
    std::string topic = topicLen > 0 ? std::string(topicName, static_cast<std::size_t>(topicLen)) : topicName;
    std::string payload(static_cast<const char*>(message->payload),
                        static_cast<std::size_t>(message->payloadlen));
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topicName);
    if (auto s = lookup(context)) {
        s->post([topic = std::move(topic), payload = std::move(payload)](MqttTransport& t) {
            t.deliver(topic, payload);
        });
    }
    return 1;
}

void onConnectSuccess(void* context, MQTTAsync_successData*) {
    if (auto s = lookup(context)) s->post([](MqttTransport& t) { t.connectSucceeded(); });
}

void onConnectFailure(void* context, MQTTAsync_failureData* response) {
    if (auto s = lookup(context)) {
        std::string reason = failureText(response);
        {
            std::lock_guard lock(s->mutex);
            if (!s->sslError.empty()) reason += ": " + s->sslError;
            s->sslError.clear();
        }
        s->post([reason](MqttTransport& t) { t.connectFailed(reason); });
    }
}

int onSslError(const char* str, size_t len, void* context) {
    if (auto s = lookup(context)) {
        std::lock_guard lock(s->mutex);
        s->sslError.assign(str, len);
        while (!s->sslError.empty() && (s->sslError.back() == '\n' || s->sslError.back() == '\r'))
            s->sslError.pop_back();
    }
    return 0;
}

void onSendFailure(void*, MQTTAsync_failureData*) {}

}  // namespace

std::shared_ptr<MqttTransport::Shared> MqttTransport::Shared::shared() { return weak.lock(); }

MqttTransport::MqttTransport(boost::asio::io_context& io, MqttOptions options)
    : io_(io), options_(std::move(options)), retry_(io) {
    shared_ = std::make_shared<Shared>(io, this);
    shared_->weak = shared_;
    {
        std::lock_guard lock(registryMutex);
        key_ = nextKey++;
        registry.emplace(key_, shared_);
    }
    MQTTAsync_createOptions create = MQTTAsync_createOptions_initializer;
    create.MQTTVersion = MQTTVERSION_3_1_1;
    MQTTAsync client = nullptr;
    // No persistence: QoS 0 only, nothing to keep across runs on this side.
    const int rc = MQTTAsync_createWithOptions(&client, options_.uri.c_str(), options_.clientId.c_str(),
                                               MQTTCLIENT_PERSISTENCE_NONE, nullptr, &create);
    if (rc != MQTTASYNC_SUCCESS) {
        std::lock_guard lock(registryMutex);
        registry.erase(key_);
        throw std::runtime_error(std::string("cannot create the MQTT client: ") + MQTTAsync_strerror(rc));
    }
    client_ = client;
    MQTTAsync_setCallbacks(client, reinterpret_cast<void*>(key_), onConnectionLost, onMessageArrived,
                           nullptr);
}

MqttTransport::~MqttTransport() {
    retry_.cancel();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->alive = false;
    }
    {
        std::lock_guard lock(registryMutex);
        registry.erase(key_);
    }
    MQTTAsync client = client_;
    if (client) {
        if (connected_) {
            MQTTAsync_disconnectOptions d = MQTTAsync_disconnectOptions_initializer;
            d.timeout = 0;
            MQTTAsync_disconnect(client, &d);
        }
        MQTTAsync_destroy(&client);
    }
}

void MqttTransport::start(Events events) {
    events_ = std::move(events);
    connect();
}

void MqttTransport::connect() {
    if (connecting_ || connected_) return;
    if (!firstAttempt_) events_.reconnecting();
    firstAttempt_ = false;

    void* key = reinterpret_cast<void*>(key_);
    MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
    ssl.enableServerCertAuth = 1;  // the broker's certificate chain ...
    ssl.verify = 1;                // ... and its host name
    const std::string trust = options_.caBundle ? options_.caBundle->string() : std::string();
    if (options_.caBundle) ssl.trustStore = trust.c_str();
    ssl.ssl_error_cb = onSslError;
    ssl.ssl_error_context = key;

    MQTTAsync_connectOptions o = MQTTAsync_connectOptions_initializer;
    o.MQTTVersion = MQTTVERSION_3_1_1;
    o.keepAliveInterval = options_.keepAliveSeconds;
    o.cleansession = 0;  // a persistent session
    o.connectTimeout = options_.connectTimeoutSeconds;
    o.automaticReconnect = 0;  // reconnection is ours, on the worker's loop (see lost/connectFailed)
    o.ssl = &ssl;
    if (options_.username) o.username = options_.username->c_str();
    if (options_.password) o.password = options_.password->c_str();
    o.onSuccess = onConnectSuccess;
    o.onFailure = onConnectFailure;
    o.context = key;

    connecting_ = true;
    const int rc = MQTTAsync_connect(static_cast<MQTTAsync>(client_), &o);
    if (rc != MQTTASYNC_SUCCESS) {
        connecting_ = false;
        connectFailed(std::string(MQTTAsync_strerror(rc)) + " (code " + std::to_string(rc) + ")");
    }
}

void MqttTransport::connectSucceeded() {
    connecting_ = false;
    connected_ = MQTTAsync_isConnected(static_cast<MQTTAsync>(client_)) != 0;
    offline_ = false;
    events_.connected();
}

void MqttTransport::connectFailed(const std::string& reason) {
    connecting_ = false;
    connected_ = false;
    events_.error(reason);
    goOffline();
    retry_.expires_after(options_.retryPeriod);
    retry_.async_wait([this](const boost::system::error_code& ec) {
        if (!ec) connect();
    });
}

void MqttTransport::lost(const std::string&) {
    connected_ = false;
    goOffline();
    // At once, unless the last immediate attempt was within one retry period: a broker that drops every
    // connection right away is then retried at the period, not hammered.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastImmediate_ >= options_.retryPeriod) {
        lastImmediate_ = now;
        connect();
        return;
    }
    retry_.expires_after(options_.retryPeriod);
    retry_.async_wait([this](const boost::system::error_code& ec) {
        if (!ec) connect();
    });
}

void MqttTransport::goOffline() {
    if (offline_) return;
    offline_ = true;
    events_.offline();
}

void MqttTransport::subscribe(const std::string& topic) {
    MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
    r.onFailure = onSendFailure;
    MQTTAsync_subscribe(static_cast<MQTTAsync>(client_), topic.c_str(), 0, &r);
}

void MqttTransport::publish(const std::string& topic, const std::string& payload, bool retained) {
    MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
    r.onFailure = onSendFailure;
    MQTTAsync_send(static_cast<MQTTAsync>(client_), topic.c_str(), static_cast<int>(payload.size()),
                   payload.data(), 0, retained ? 1 : 0, &r);
}

}  // namespace farnook::feed
