#include "host/browser/browser_windows.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>
#include <boost/url/parse.hpp>
#include <chrono>
#include <deque>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

#include "bridge/asset_table.h"
#include "bridge/bridge.h"
#include "common/log.h"

namespace farnook::host {
namespace browser {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace json = boost::json;
using tcp = asio::ip::tcp;

constexpr const char* kOrigin = "browser";
constexpr auto kHttpIdle = std::chrono::seconds(30);
constexpr std::size_t kMaxRequestBody = 64 * 1024;           // pages only GET; anything larger is abuse
constexpr std::size_t kMaxFrame = 16 * 1024 * 1024;          // bridge frames carry http.request bodies
constexpr auto kQuitGrace = std::chrono::milliseconds(500);  // lets the last replies reach the pages

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

struct WindowRecord {
    std::string label;
    std::string title;
    int width = 800;
    int height = 600;
    bool visible = true;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool resizable = true;
    bool decorations = true;
    bool alwaysOnTop = false;
    double zoom = 1;
    bool center = false;

    json::object toJson() const {
        return {{"label", label},
                {"title", title},
                {"width", width},
                {"height", height},
                {"visible", visible},
                {"minimized", minimized},
                {"maximized", maximized},
                {"fullscreen", fullscreen},
                {"resizable", resizable},
                {"decorations", decorations},
                {"alwaysOnTop", alwaysOnTop},
                {"zoom", zoom},
                {"center", center}};
    }
};

class Server;

// One page's bridge connection. Writes are queued: a WebSocket stream allows one async_write at a time.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Server& server, beast::tcp_stream stream, std::string label, bool desktop)
        : server_(server), ws_(std::move(stream)), label_(std::move(label)), desktop_(desktop) {}

    void start(http::request<http::string_body> request);
    void send(std::string frame, bool binary = false);

    const std::string& label() const { return label_; }
    bool desktop() const { return desktop_; }
    bool idle() const { return !open_ || (queue_.empty() && !writing_); }

private:
    void read();
    void writeNext();
    void fail(beast::error_code ec, const char* what);

    Server& server_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::string label_;
    bool desktop_;
    bool open_ = false;  // handshake done, not yet failed
    bool gone_ = false;
    bool writing_ = false;
    struct Outgoing {
        std::string frame;
        bool binary = false;
    };
    std::deque<Outgoing> queue_;
};

// One HTTP connection: serves assets until it upgrades to a bridge connection or ends.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(Server& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}
    void start() { read(); }

private:
    void read();
    void handle();
    template <class Response>
    void write(Response&& response);
    http::response<http::string_body> text(http::status status, std::string body);

    Server& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

class Server final : public NativeWindows {
public:
    explicit Server(std::string token) : token_(std::move(token)), acceptor_(io_) {}

    ~Server() override {
        beast::error_code ec;
        acceptor_.close(ec);
        connections_.clear();
    }

    std::string listen(int port) {
        beast::error_code ec;
        tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) return "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message();
        port_ = acceptor_.local_endpoint().port();
        accept();
        return {};
    }

    int port() const { return port_; }
    const std::string& token() const { return token_; }
    asio::io_context& io() { return io_; }

    // ---- NativeWindows ---------------------------------------------------------------------------------

    std::string open(const std::string& label, const WindowOptions& options) override {
        WindowRecord r;
        r.label = label;
        r.title = options.title;
        r.width = options.width;
        r.height = options.height;
        r.visible = options.visible;
        r.maximized = options.maximized;
        r.resizable = options.resizable;
        r.decorations = options.decorations;
        r.alwaysOnTop = options.alwaysOnTop;
        r.center = options.center;
        if (auto* existing = find(label))
            *existing = std::move(r);
        else
            windows_.push_back(std::move(r));
        pushState();
        return {};
    }

    std::string apply(const std::string& label, const std::string& action,
                      const json::value& value) override {
        WindowRecord* w = find(label);
        if (!w) return "window not found: " + label;
        if (action == "close") {
            std::erase_if(windows_, [&](const WindowRecord& r) { return r.label == label; });
            pushState();
            // After the reply to this request has been queued, so the page still gets its answer.
            asio::post(io_, [this, label] {
                if (closed) closed(label);
            });
            return {};
        }
        if (action == "show") {
            w->visible = true;
            w->minimized = false;
        } else if (action == "hide") {
            w->visible = false;
        } else if (action == "minimize") {
            w->minimized = true;
        } else if (action == "maximize") {
            w->maximized = true;
            w->minimized = false;
        } else if (action == "unmaximize") {
            w->maximized = false;
        } else if (action == "setResizable" || action == "setFullscreen") {
            if (!value.is_bool()) return action + " needs a boolean";
            (action == "setResizable" ? w->resizable : w->fullscreen) = value.as_bool();
        } else if (action == "setSize") {
            const json::object* o = value.if_object();
            const json::value* wv = o ? o->if_contains("width") : nullptr;
            const json::value* hv = o ? o->if_contains("height") : nullptr;
            if (!wv || !hv || !wv->is_number() || !hv->is_number()) return "setSize needs {width, height}";
            double width = wv->to_number<double>(), height = hv->to_number<double>();
            if (!(width >= 1 && width <= 100000 && height >= 1 && height <= 100000))
                return "setSize: size out of range";
            w->width = static_cast<int>(width);
            w->height = static_cast<int>(height);
        } else if (action == "startDragging") {
            return {};  // the desktop page moves frames by their title bars itself
        } else if (action == "setZoom") {
            if (!value.is_number()) return "setZoom needs a number";
            double zoom = value.to_number<double>();
            if (!(zoom > 0) || zoom > 100) return "setZoom needs a number above 0";
            w->zoom = zoom;
        } else if (action == "setTitle") {
            if (!value.is_string()) return "setTitle needs a text";
            w->title = std::string(value.as_string());
        } else {
            return "unknown window action: " + action;
        }
        pushState();
        return {};
    }

    void dialog(const std::string&, const DialogRequest&,
                std::function<void(std::optional<bool>)> done) override {
        if (done) done(std::nullopt);
    }

    void deliver(const std::string& label, const std::string& frame) override {
        for (const auto& c : connections_)
            if (!c->desktop() && c->label() == label) c->send(frame);
    }

    bool binaryFrames() const override { return true; }

    void deliverBinary(const std::string& label, std::string frame) override {
        std::vector<std::shared_ptr<Connection>> to;
        for (const auto& c : connections_)
            if (!c->desktop() && c->label() == label) to.push_back(c);
        // Column frames are large: the last connection takes the frame itself.
        for (std::size_t i = 0; i < to.size(); ++i)
            to[i]->send(i + 1 == to.size() ? std::move(frame) : frame, true);
    }

    void post(std::function<void()> task) override { asio::post(io_, std::move(task)); }

    int run() override {
        for (;;) {
            try {
                io_.run();
                return 0;
            } catch (const std::exception& e) {
                // A throwing handler must not take the whole program down with it; the loop goes on.
                log::error(kOrigin, std::string("event handler failed: ") + e.what());
            }
        }
    }

    void quit() override {
        if (quitting_) return;
        quitting_ = true;
        beast::error_code ec;
        acceptor_.close(ec);
        quitTimer_.expires_after(kQuitGrace);
        quitTimer_.async_wait([this](beast::error_code) { io_.stop(); });
        maybeStop();
    }

    // ---- for the sessions ----------------------------------------------------------------------------

    void attach(const std::shared_ptr<Connection>& c) {
        connections_.insert(c);
        if (c->desktop()) c->send(stateFrame());
    }
    void detach(const std::shared_ptr<Connection>& c) {
        connections_.erase(c);
        maybeStop();
    }
    void fromPage(const std::string& label, const std::string& text) {
        if (received) received(label, text);
    }
    // The desktop page draws the decorations a window manager would: its title bar buttons and its strip of
    // open windows. It may only do what those do, to a window it names; anything else is dropped.
    void fromDesktop(const std::string& text) {
        static const std::set<std::string, std::less<>> kDecorationActions = {"show", "minimize", "maximize",
                                                                              "unmaximize", "close"};
        boost::system::error_code ec;
        json::value parsed = json::parse(text, ec);
        const json::object* msg = ec ? nullptr : parsed.if_object();
        const json::value* op = msg ? msg->if_contains("op") : nullptr;
        const json::value* label = msg ? msg->if_contains("label") : nullptr;
        const json::value* action = msg ? msg->if_contains("action") : nullptr;
        if (!op || !label || !action || !op->is_string() || op->get_string() != "window.op" ||
            !label->is_string() || !action->is_string() ||
            !kDecorationActions.contains(action->get_string()) || !find(std::string(label->get_string()))) {
            log::warning(kOrigin, "desktop page frame dropped: not a window decoration action");
            return;
        }
        // Without an id: the window's page gets no reply for a request it did not make.
        json::object frame{{"v", bridge::kProtocolVersion},
                           {"op", "window.op"},
                           {"label", label->get_string()},
                           {"action", action->get_string()}};
        fromPage(std::string(label->get_string()), json::serialize(frame));
    }
    // Called when a connection's write queue drains.
    void maybeStop() {
        if (!quitting_) return;
        for (const auto& c : connections_)
            if (!c->idle()) return;
        io_.stop();
    }

private:
    void accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
            if (!ec) {
                // Bridge frames are small and answered at once: without this, Nagle's algorithm holds each
                // behind the browser's delayed acknowledgement, tens of milliseconds per frame.
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<HttpSession>(*this, std::move(socket))->start();
            }
            accept();
        });
    }

    WindowRecord* find(const std::string& label) {
        for (auto& w : windows_)
            if (w.label == label) return &w;
        return nullptr;
    }

    std::string stateFrame() const {
        json::array list;
        for (const auto& w : windows_) list.push_back(w.toJson());
        return json::serialize(json::object{{"v", bridge::kProtocolVersion},
                                            {"event", "window.state"},
                                            {"payload", json::object{{"windows", std::move(list)}}}});
    }

    void pushState() {
        std::string frame = stateFrame();
        for (const auto& c : connections_)
            if (c->desktop()) c->send(frame);
    }

    asio::io_context io_{1};  // first: destroyed last, after everything holding its executor
    std::string token_;
    tcp::acceptor acceptor_;
    asio::steady_timer quitTimer_{io_};
    int port_ = 0;
    bool quitting_ = false;
    std::vector<WindowRecord> windows_;  // in the order they were opened
    std::set<std::shared_ptr<Connection>> connections_;
};

// ---- Connection ----------------------------------------------------------------------------------------

void Connection::start(http::request<http::string_body> request) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kMaxFrame);
    ws_.text(true);
    // Each message goes out as one frame: a column set of tens of MB in 4 kB fragments costs far more.
    ws_.auto_fragment(false);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return self->fail(ec, "handshake");
        self->open_ = true;
        self->server_.attach(self);
        self->read();
        self->writeNext();
    });
}

void Connection::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->fail(ec, "read");
        if (self->ws_.got_text()) {
            std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            if (self->desktop_)
                self->server_.fromDesktop(text);
            else
                self->server_.fromPage(self->label_, text);
        } else {
            self->buffer_.consume(self->buffer_.size());
        }
        if (!self->gone_) self->read();
    });
}

void Connection::send(std::string frame, bool binary) {
    if (gone_) return;
    queue_.push_back({std::move(frame), binary});
    if (open_) writeNext();
}

void Connection::writeNext() {
    if (writing_ || queue_.empty() || gone_) return;
    writing_ = true;
    ws_.binary(queue_.front().binary);
    ws_.async_write(asio::buffer(queue_.front().frame),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->writing_ = false;
                        if (ec) return self->fail(ec, "write");
                        self->queue_.pop_front();
                        self->writeNext();
                        if (self->idle()) self->server_.maybeStop();
                    });
}

void Connection::fail(beast::error_code ec, const char* what) {
    if (gone_) return;
    gone_ = true;
    open_ = false;
    queue_.clear();
    if (ec != websocket::error::closed && ec != asio::error::operation_aborted && ec != asio::error::eof &&
        ec != asio::error::connection_reset)
        log::info(kOrigin, "bridge connection `" + label_ + "` ended (" + what + "): " + ec.message());
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    server_.detach(shared_from_this());
}

// ---- HttpSession ---------------------------------------------------------------------------------------

void HttpSession::read() {
    parser_.emplace();
    parser_->body_limit(kMaxRequestBody);
    parser_->header_limit(16 * 1024);
    stream_.expires_after(kHttpIdle);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         if (ec == http::error::end_of_stream || ec == asio::error::eof) {
                             beast::error_code ignored;
                             self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                             return;
                         }
                         if (ec) {
                             // Malformed or oversized: answer once if the stream still works, then drop the
                             // connection.
                             if (ec.category() == beast::error_code(http::error::bad_target).category()) {
                                 auto res = self->text(http::status::bad_request, "bad request\n");
                                 res.keep_alive(false);
                                 self->write(std::move(res));
                             }
                             return;
                         }
                         self->handle();
                     });
}

http::response<http::string_body> HttpSession::text(http::status status, std::string body) {
    http::response<http::string_body> res{status, 11};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set(http::field::cache_control, "no-store");
    res.set("X-Content-Type-Options", "nosniff");
    res.keep_alive(parser_ ? parser_->get().keep_alive() : false);
    res.body() = std::move(body);
    res.prepare_payload();
    return res;
}

template <class Response>
void HttpSession::write(Response&& response) {
    auto res = std::make_shared<std::decay_t<Response>>(std::forward<Response>(response));
    bool keepAlive = res->keep_alive();
    stream_.expires_after(kHttpIdle);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
                          if (ec) return;
                          if (!keepAlive) {
                              beast::error_code ignored;
                              self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                              return;
                          }
                          self->read();
                      });
}

void HttpSession::handle() {
    http::request<http::string_body> req = parser_->release();
    parser_.reset();
    auto reply = [&](http::status status, std::string body) {
        auto res = text(status, std::move(body));
        res.keep_alive(req.keep_alive() && status != http::status::forbidden);
        write(std::move(res));
    };

    if (!hostAllowed(req[http::field::host], server_.port()))
        return reply(http::status::forbidden, "forbidden host\n");

    auto url = boost::urls::parse_origin_form(req.target());
    if (!url) return reply(http::status::bad_request, "bad request target\n");
    std::string path = url->path();

    if (websocket::is_upgrade(req)) {
        if (path != "/bridge") return reply(http::status::not_found, "not found\n");
        std::string label, token, role;
        for (auto param : url->params()) {
            if (param.key == "label")
                label = param.value;
            else if (param.key == "token")
                token = param.value;
            else if (param.key == "role")
                role = param.value;
        }
        auto origin = req.find(http::field::origin);
        if (!tokenMatches(token, server_.token()) ||
            (origin != req.end() && !originAllowed(origin->value(), server_.port())))
            return reply(http::status::forbidden, "forbidden\n");
        bool desktop = role == "desktop";
        if (!desktop && label.empty()) return reply(http::status::bad_request, "label missing\n");
        std::make_shared<Connection>(server_, std::move(stream_), desktop ? std::string() : label, desktop)
            ->start(std::move(req));
        return;
    }

    if (req.method() != http::verb::get && req.method() != http::verb::head) {
        auto res = text(http::status::method_not_allowed, "method not allowed\n");
        res.set(http::field::allow, "GET, HEAD");
        res.keep_alive(req.keep_alive());
        return write(std::move(res));
    }
    if (path == "/bridge") return reply(http::status::bad_request, "WebSocket only\n");

    std::optional<bridge::Asset> asset = bridge::findAsset(path);
    if (!asset) return reply(http::status::not_found, "not found\n");

    auto fill = [&](auto& res) {
        res.set(http::field::content_type, asset->mimeType);
        res.set("X-Content-Type-Options", "nosniff");
        if (asset->mimeType.starts_with("text/html")) res.set(http::field::cache_control, "no-cache");
        res.keep_alive(req.keep_alive());
    };
    if (req.method() == http::verb::head) {
        http::response<http::empty_body> res{http::status::ok, req.version()};
        fill(res);
        res.content_length(asset->body.size());
        return write(std::move(res));
    }
    http::response<http::string_body> res{http::status::ok, req.version()};
    fill(res);
    res.body() = std::move(asset->body);
    res.prepare_payload();
    write(std::move(res));
}

bool authorityIs(std::string_view authority, int port) {
    std::string suffix = ":" + std::to_string(port);
    if (!authority.ends_with(suffix)) return false;
    std::string_view host = authority.substr(0, authority.size() - suffix.size());
    return host == "127.0.0.1" || equalsIgnoreCase(host, "localhost");
}

}  // namespace

bool hostAllowed(std::string_view host, int port) { return port > 0 && authorityIs(host, port); }

bool originAllowed(std::string_view origin, int port) {
    constexpr std::string_view scheme = "http://";
    if (port <= 0 || origin.size() <= scheme.size() ||
        !equalsIgnoreCase(origin.substr(0, scheme.size()), scheme))
        return false;
    return authorityIs(origin.substr(scheme.size()), port);
}

bool tokenMatches(std::string_view presented, std::string_view expected) {
    // The length is no secret (always 32); the contents are compared in constant time.
    if (expected.empty() || presented.size() != expected.size()) return false;
    return CRYPTO_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

std::string newToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

}  // namespace browser

std::unique_ptr<NativeWindows> makeBrowserWindows(const BackendConfig& config, std::string& error) {
    std::string token = browser::newToken();
    if (token.empty()) {
        error = "no random bytes for the access token";
        return nullptr;
    }
    auto server = std::make_unique<browser::Server>(token);
    if (config.port < 0 || config.port > 65535) {
        error = "port out of range: " + std::to_string(config.port);
        return nullptr;
    }
    error = server->listen(config.port);
    if (!error.empty()) return nullptr;
    std::cout << "farnook: open http://127.0.0.1:" << server->port() << "/desktop.html?token=" << token
              << " in a web browser" << std::endl;
    log::info("browser", "listening on 127.0.0.1:" + std::to_string(server->port()));
    return server;
}

}  // namespace farnook::host
