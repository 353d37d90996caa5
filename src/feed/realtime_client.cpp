#include "feed/realtime_client.h"

#include <openssl/ssl.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/json.hpp>
#include <deque>

#include "common/json_text.h"
#include "common/log.h"
#include "feed/payload_codec.h"

namespace farnook::feed {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
namespace json = boost::json;
using tcp = asio::ip::tcp;
constexpr const char* kOrigin = "realtime_client";

// Protocol message actions.
enum Action : int {
    Heartbeat = 0,
    Ack = 1,
    Nack = 2,
    Connected = 4,
    Disconnect = 5,
    Disconnected = 6,
    Close = 7,
    Closed = 8,
    Error = 9,
    Attach = 10,
    Attached = 11,
    Detached = 13,
    Message = 15,
};

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, in.size() - i);
        std::uint32_t v = static_cast<unsigned char>(in[i]) << 16;
        if (n > 1) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (n > 2) v |= static_cast<unsigned char>(in[i + 2]);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kB64[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Strict: whole quads, padding only at the end.
bool base64Decode(std::string_view in, std::string& out) {
    if (in.size() % 4 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < in.size(); i += 4) {
        std::uint32_t v = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = in[i + k];
            int d;
            if (c == '=' && i + 4 == in.size() && k >= 2) {
                d = 0, ++pad;
            } else {
                if (pad) return false;
                const char* p = c ? std::strchr(kB64, c) : nullptr;
                if (!p) return false;
                d = static_cast<int>(p - kB64);
            }
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out += static_cast<char>(v >> 16);
        if (pad < 2) out += static_cast<char>((v >> 8) & 255);
        if (pad < 1) out += static_cast<char>(v & 255);
    }
    return true;
}

std::string percentEncode(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string errorText(const json::value* error) {
    const auto* e = error ? error->if_object() : nullptr;
    if (!e) return "error without details";
    std::string text;
    if (const auto* m = e->if_contains("message"); m && m->is_string()) text = m->get_string();
    if (const auto* c = e->if_contains("code"); c && c->is_int64())
        text += " (code " + std::to_string(c->get_int64()) + ")";
    return text.empty() ? "error without details" : text;
}

}  // namespace

bool parseRealtimeHost(std::string_view text, std::string& host, int& port) {
    if (text.starts_with("wss://")) text.remove_prefix(6);
    if (text.ends_with('/')) text.remove_suffix(1);
    if (text.empty() || text.find("://") != std::string_view::npos ||
        text.find('/') != std::string_view::npos)
        return false;
    std::string_view portText;
    if (text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return false;
        host = std::string(text.substr(1, close - 1));
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            portText = text.substr(close + 2);
        }
    } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        if (text.find(':', colon + 1) != std::string_view::npos) {  // a bare IPv6 address
            host = std::string(text);
        } else {
            host = std::string(text.substr(0, colon));
            portText = text.substr(colon + 1);
        }
    } else {
        host = std::string(text);
    }
    port = 443;
    if (!portText.empty() || text.ends_with(':')) {
        int p = 0;
        for (char c : portText) {
            if (c < '0' || c > '9' || p > 65535) return false;
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) return false;
        port = p;
    }
    return !host.empty();
}

bool decodeMessageData(const json::value* data, std::string_view encoding, std::string& out,
                       std::string& error) {
    if (!data || data->is_null()) {
        out.clear();
    } else if (data->is_string()) {
        out = std::string(data->get_string());
    } else {
        out = json::serialize(*data);  // an object sent without an encoding step
    }
    while (!encoding.empty()) {
        const auto slash = encoding.rfind('/');
        const std::string_view step = slash == std::string_view::npos ? encoding : encoding.substr(slash + 1);
        encoding = slash == std::string_view::npos ? std::string_view() : encoding.substr(0, slash);
        if (step == "base64") {
            std::string bytes;
            if (!base64Decode(out, bytes)) {
                error = "bad base64 data";
                return false;
            }
            out = std::move(bytes);
        } else if (step == "utf-8") {
            if (!isValidUtf8(out)) {
                error = "data is not UTF-8";
                return false;
            }
        } else if (step == "json") {
            boost::system::error_code ec;
            json_text::parse(out, ec);  // kept as text: the worker parses it where it needs to
            if (ec) {
                error = "bad json data";
                return false;
            }
        } else {
            error = "unsupported data encoding " + std::string(step);
            return false;
        }
    }
    return true;
}

std::string realtimeQuery(std::string_view key) {
    return "/?key=" + percentEncode(key) + "&format=json&heartbeats=true&echo=false&v=6";
}

struct RealtimeClient::Session : std::enable_shared_from_this<Session> {
    Session(RealtimeClient* o, asio::io_context& io, std::shared_ptr<ssl::context> ctx)
        : owner(o), tls(std::move(ctx)), resolver(io), ws(io, *tls) {}

    RealtimeClient* owner;  // cleared when the client lets go of this session
    std::shared_ptr<ssl::context> tls;
    tcp::resolver resolver;
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
    beast::flat_buffer buffer;
    std::deque<std::string> outbox;
    bool writing = false;

    void fail(const std::string& reason) {
        if (owner) owner->lost(shared_from_this(), reason);
    }
    void abort() {
        owner = nullptr;
        resolver.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
    void read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!self->owner) return;
            if (ec) return self->fail(ec.message());
            std::string text = beast::buffers_to_string(self->buffer.data());
            self->buffer.consume(self->buffer.size());
            self->owner->frame(self, text);
            if (self->owner) self->read();
        });
    }
    void write(std::string text) {
        outbox.push_back(std::move(text));
        if (!writing) flush();
    }
    void flush() {
        if (outbox.empty()) return;
        writing = true;
        ws.text(true);
        ws.async_write(asio::buffer(outbox.front()),
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                           self->writing = false;
                           if (!self->owner) return;
                           if (ec) return self->fail(ec.message());
                           self->outbox.pop_front();
                           self->flush();
                       });
    }
};

RealtimeClient::RealtimeClient(asio::io_context& io, RealtimeOptions options)
    : io_(io), options_(std::move(options)), retry_(io), idle_(io) {}

RealtimeClient::~RealtimeClient() {
    if (session_) session_->abort();
}

void RealtimeClient::start(Handlers handlers) {
    handlers_ = std::move(handlers);
    auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
    try {
        ctx->set_verify_mode(ssl::verify_peer);
        if (options_.caBundle)
            ctx->load_verify_file(options_.caBundle->string());
        else
            ctx->set_default_verify_paths();
    } catch (const std::exception& e) {
        fatal_ = true;
        handlers_.failed(std::string("the certificate authorities could not be loaded: ") + e.what(), true);
        return;
    }
    tls_ = ctx;
    connect();
}

void RealtimeClient::connect() {
    if (!firstAttempt_) handlers_.attempting();
    firstAttempt_ = false;
    auto s = std::make_shared<Session>(this, io_, std::static_pointer_cast<ssl::context>(tls_));
    session_ = s;
    auto& stream = s->ws.next_layer();
    boost::system::error_code ec;
    asio::ip::make_address(options_.host, ec);
    // Server name only for host names; the certificate is checked against the name or address either way.
    if (ec) SSL_set_tlsext_host_name(stream.native_handle(), options_.host.c_str());
    stream.set_verify_callback(ssl::host_name_verification(options_.host));
    beast::get_lowest_layer(s->ws).expires_after(options_.connectTimeout);

    s->resolver.async_resolve(
        options_.host, std::to_string(options_.port),
        [s, this](beast::error_code ec, tcp::resolver::results_type found) {
            if (!s->owner) return;
            if (ec) return s->fail(ec.message());
            beast::get_lowest_layer(s->ws).async_connect(found, [s, this](beast::error_code ec,
                                                                          const tcp::endpoint&) {
                if (!s->owner) return;
                if (ec) return s->fail(ec.message());
                s->ws.next_layer().async_handshake(ssl::stream_base::client, [s, this](beast::error_code ec) {
                    if (!s->owner) return;
                    if (ec) return s->fail(ec.message());
                    beast::get_lowest_layer(s->ws).expires_never();
                    websocket::stream_base::timeout t{};
                    t.handshake_timeout = options_.connectTimeout;
                    t.idle_timeout = websocket::stream_base::none();  // the protocol's heartbeats are watched
                    t.keep_alive_pings = false;
                    s->ws.set_option(t);
                    const std::string hostHeader =
                        (options_.host.find(':') != std::string::npos ? "[" + options_.host + "]"
                                                                      : options_.host) +
                        ":" + std::to_string(options_.port);
                    s->ws.async_handshake(hostHeader, realtimeQuery(options_.key),
                                          [s, this](beast::error_code ec) {
                                              if (!s->owner) return;
                                              if (ec) return s->fail(ec.message());
                                              armIdle();
                                              s->read();
                                          });
                });
            });
        });
}

void RealtimeClient::armIdle() {
    idle_.expires_after(maxIdle_ + options_.idleGrace);
    idle_.async_wait([this, s = std::weak_ptr<Session>(session_)](const boost::system::error_code& ec) {
        if (ec) return;
        if (auto live = s.lock(); live && live == session_) lost(live, "no heartbeat from the service");
    });
}

void RealtimeClient::send(const json::value& frame) {
    if (session_) session_->write(json::serialize(frame));
}

void RealtimeClient::frame(const std::shared_ptr<Session>& s, const std::string& text) {
    armIdle();  // any frame shows the connection is alive
    boost::system::error_code ec;
    const json::value v = json_text::parse(text, ec);
    const auto* m = v.if_object();
    const auto* a = m ? m->if_contains("action") : nullptr;
    if (ec || !a || !a->is_int64()) {
        log::warning(kOrigin, "Ignored an unreadable frame from the realtime service");
        return;
    }
    const bool forChannel = m->contains("channel");
    switch (a->get_int64()) {
        case Connected: {
            if (const auto* d = m->if_contains("connectionDetails"); d && d->is_object())
                if (const auto* idle = d->get_object().if_contains("maxIdleInterval");
                    idle && idle->is_int64())
                    maxIdle_ = std::chrono::milliseconds(idle->get_int64());
            armIdle();
            connected_ = true;
            send(json::object{{"action", Attach}, {"channel", options_.channel}});
            handlers_.connected();
            return;
        }
        case Attached:
            attached_ = true;
            return;
        case Detached:  // detached by the service: attach again after the retry period
            attached_ = false;
            retry_.expires_after(options_.retryPeriod);
            retry_.async_wait([this, w = std::weak_ptr<Session>(s)](const boost::system::error_code& e) {
                if (!e && w.lock() == session_ && session_ && connected_)
                    send(json::object{{"action", Attach}, {"channel", options_.channel}});
            });
            return;
        case Message: {
            const auto* list = m->if_contains("messages");
            if (!list || !list->is_array()) return;
            for (const auto& item : list->get_array()) {
                const auto* msg = item.if_object();
                const auto* name = msg ? msg->if_contains("name") : nullptr;
                if (!name || !name->is_string() || !names_.contains(std::string(name->get_string())))
                    continue;
                const auto* enc = msg->if_contains("encoding");
                std::string data, error;
                if (!decodeMessageData(msg->if_contains("data"),
                                       enc && enc->is_string() ? std::string_view(enc->get_string()) : "",
                                       data, error)) {
                    log::warning(kOrigin,
                                 "Dropped a message named " + std::string(name->get_string()) + ": " + error);
                    continue;
                }
                handlers_.message(std::string(name->get_string()), data);
                if (session_ != s) return;  // a handler replaced or ended the connection
            }
            return;
        }
        case Nack:
            log::warning(kOrigin, "The realtime service refused a publication: " +
                                      clean(errorText(m->if_contains("error"))));
            return;
        case Error: {
            const std::string reason = clean(errorText(m->if_contains("error")));
            if (forChannel) {
                attached_ = false;
                handlers_.failed("channel: " + reason, false);
                return;
            }
            // A refused connection (bad key, no such app) is final, as the service's own clients treat it.
            const auto* e = m->if_contains("error");
            const auto* status = e && e->is_object() ? e->get_object().if_contains("statusCode") : nullptr;
            if (status && status->is_int64() && status->get_int64() >= 400 && status->get_int64() < 500)
                fatal_ = true;
            lost(s, reason);
            return;
        }
        case Disconnect:
        case Disconnected:
        case Closed:
            lost(s, "closed by the service");
            return;
        default:  // heartbeats, acknowledgements
            return;
    }
}

void RealtimeClient::lost(const std::shared_ptr<Session>& s, const std::string& reason) {
    if (s != session_) return;
    s->abort();
    session_.reset();
    idle_.cancel();
    const bool was = connected_;
    connected_ = attached_ = false;
    if (was) {
        log::warning(kOrigin, "The connection to the realtime service was lost: " + reason);
        handlers_.disconnected();
    }
    if (fatal_) {
        handlers_.failed(reason, true);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // A lost connection is tried again at once, unless it was lost again within one retry period.
    if (was && now - lastImmediate_ >= options_.retryPeriod) {
        lastImmediate_ = now;
        // A timer, not a bare post: destroying the client cancels it.
        retry_.expires_after(std::chrono::milliseconds(0));
        retry_.async_wait([this](const boost::system::error_code& ec) {
            if (!ec && !session_ && !fatal_) connect();
        });
        return;
    }
    if (!was) handlers_.failed(reason, false);
    retry_.expires_after(options_.retryPeriod);
    retry_.async_wait([this](const boost::system::error_code& ec) {
        if (!ec && !session_ && !fatal_) connect();
    });
}

bool RealtimeClient::publish(const std::string& name, const std::string& data) {
    if (!connected_) return false;
    json::object message{{"name", name}};
    if (isValidUtf8(data)) {
        message["data"] = data;
    } else {
        message["data"] = base64Encode(data);
        message["encoding"] = "base64";
    }
    send(json::object{{"action", Message},
                      {"channel", options_.channel},
                      {"msgSerial", msgSerial_++},
                      {"messages", json::array{std::move(message)}}});
    return true;
}

std::string RealtimeClient::clean(std::string text) const {
    // The service's texts may quote what it was sent; the key and its parts never pass through.
    const auto colon = options_.key.find(':');
    std::vector<std::string> parts{options_.key};
    if (colon != std::string::npos) {
        parts.push_back(options_.key.substr(colon + 1));
        parts.push_back(options_.key.substr(0, colon));
    }
    for (const auto& p : parts) {
        if (p.size() < 4) continue;
        for (auto at = text.find(p); at != std::string::npos; at = text.find(p, at))
            text.replace(at, p.size(), "[key]");
    }
    return text;
}

RealtimeTransport::RealtimeTransport(asio::io_context& io, RealtimeOptions options)
    : client_(io, std::move(options)) {}

void RealtimeTransport::start(Events events) {
    events_ = std::move(events);
    RealtimeClient::Handlers h;
    h.connected = [this] {
        if (announced_) return;
        announced_ = true;
        events_.connected();
    };
    h.disconnected = [this] { events_.offline(); };
    h.failed = [this](const std::string& reason, bool) { events_.error(reason); };
    h.attempting = [this] { events_.reconnecting(); };
    h.message = [this](const std::string& name, const std::string& data) { events_.message(name, data); };
    client_.start(std::move(h));
}

}  // namespace farnook::feed
