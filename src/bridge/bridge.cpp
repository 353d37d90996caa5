#include "bridge/bridge.h"

#include <libnotify/notify.h>

#include <boost/json.hpp>
#include <mutex>

#include "bridge/columns.h"
#include "common/json_text.h"
#include "common/log.h"
#include "main/options.h"
#include "store/recorder.h"

namespace farnook::bridge {

struct Bridge::Liveness {
    std::mutex mutex;
    host::NativeWindows* native = nullptr;  // null once the bridge is gone
};

namespace {

namespace json = boost::json;

std::string textMember(const json::object& o, const char* key, std::string fallback = {}) {
    if (const auto* v = o.if_contains(key); v && v->is_string()) return std::string(v->get_string());
    return fallback;
}

bool notificationsAvailable() {
    static const bool initialised = notify_init(kProductName);
    if (!initialised) return false;
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *specVersion = nullptr;
    bool ok = notify_get_server_info(&name, &vendor, &version, &specVersion);
    g_free(name);
    g_free(vendor);
    g_free(version);
    g_free(specVersion);
    return ok;
}

}  // namespace

Bridge::Bridge(host::Windows& windows, host::HostCommands& commands)
    : windows_(windows), commands_(commands), live_(std::make_shared<Liveness>()) {
    live_->native = &windows_.native();
}

Bridge::~Bridge() {
    std::lock_guard lock(live_->mutex);
    live_->native = nullptr;
}

std::string Bridge::eventFrame(const std::string& name, const json::value& payload) {
    return json::serialize(json::object{{"v", kProtocolVersion}, {"event", name}, {"payload", payload}});
}

void Bridge::broadcastEvent(const std::string& name, const json::value& payload) {
    windows_.broadcast(eventFrame(name, payload));
}

void Bridge::reply(const std::string& label, const json::value& id, const json::value& result) {
    if (id.is_null()) return;
    windows_.native().deliver(
        label, json::serialize(json::object{{"v", kProtocolVersion}, {"id", id}, {"ok", result}}));
}

void Bridge::replyError(const std::string& label, const json::value& id, const std::string& error) {
    if (id.is_null()) return;
    windows_.native().deliver(
        label, json::serialize(json::object{{"v", kProtocolVersion}, {"id", id}, {"error", error}}));
}

void Bridge::handle(const std::string& label, const std::string& frame) {
    json::value id;
    try {
        boost::system::error_code ec;
        json::value parsed = json_text::parse(frame, ec);
        if (ec || !parsed.is_object()) {
            log::warning("bridge",
                         "malformed frame from " + label + ": " + (ec ? ec.message() : "not an object"));
            return;
        }
        const json::object& msg = parsed.get_object();
        if (const auto* v = msg.if_contains("id"); v && (v->is_number() || v->is_string())) id = *v;

        auto refuse = [&](const std::string& error) {
            log::warning("bridge", "frame from " + label + " refused: " + error);
            replyError(label, id, error);
        };

        const auto* version = msg.if_contains("v");
        if (!version || !version->is_number() || version->to_number<double>() != kProtocolVersion)
            return refuse("unsupported protocol version (expected " + std::to_string(kProtocolVersion) + ")");
        std::string op = textMember(msg, "op");
        if (op.empty()) return refuse("frame without op");

        if (op == "command") {
            std::string name = textMember(msg, "name");
            if (name.empty()) return refuse("command without name");
            json::object args;
            if (const auto* a = msg.if_contains("args"); a && !a->is_null()) {
                if (!a->is_object()) return refuse("command " + name + " args must be an object");
                args = a->get_object();
            }
            commands_.call(label, name, args, [this, label, id](host::CommandResult result) {
                if (result.error)
                    replyError(label, id, *result.error);
                else
                    reply(label, id, result.value);
            });
        } else if (op == "window.create") {
            std::string target = textMember(msg, "label");
            if (target.empty()) return refuse("window.create without label");
            host::WindowOptions options;
            if (const auto* o = msg.if_contains("options"); o && o->is_object())
                options = host::WindowOptions::fromJson(o->get_object());
            std::string error = windows_.create(target, options);
            if (error.empty())
                reply(label, id, nullptr);
            else
                refuse(error);
        } else if (op == "window.op") {
            std::string target = textMember(msg, "label", label);
            std::string action = textMember(msg, "action");
            if (action.empty()) return refuse("window.op without action");
            json::value value;
            if (const auto* v = msg.if_contains("value")) value = *v;
            std::string error = windows_.apply(target, action, value);
            if (error.empty())
                reply(label, id, nullptr);
            else
                refuse(error);
        } else if (op == "window.exists") {
            reply(label, id, windows_.exists(textMember(msg, "label")));
        } else if (op == "dialog.confirm" || op == "dialog.message") {
            host::DialogRequest request;
            request.confirm = op == "dialog.confirm";
            request.message = textMember(msg, "message");
            request.title = textMember(msg, "title", kProductName);
            request.type = textMember(msg, "type", "info");
            request.okLabel = textMember(msg, "okLabel", request.okLabel);
            request.cancelLabel = textMember(msg, "cancelLabel", request.cancelLabel);
            auto answered = std::make_shared<bool>(false);
            windows_.native().dialog(
                label, request,
                [this, label, id, answered, confirm = request.confirm](std::optional<bool> answer) {
                    if (*answered) return;
                    *answered = true;
                    if (!answer)
                        replyError(label, id, "dialogs are drawn by the page");
                    else if (confirm)
                        reply(label, id, *answer);
                    else
                        reply(label, id, nullptr);
                });
        } else if (op == "dialog.save") {
            host::SaveDialogRequest request;
            request.title = textMember(msg, "title", kProductName);
            request.suggestedName = textMember(msg, "suggestedName");
            windows_.native().saveDialog(label, request, [this, label, id](std::optional<std::string> path) {
                if (!path)
                    replyError(label, id, "dialogs are drawn by the page");
                else if (path->empty())
                    reply(label, id, nullptr);
                else
                    reply(label, id, json::value(*path));
            });
        } else if (op == "notification.permission") {
            reply(label, id, notificationsAvailable() ? "granted" : "denied");
        } else if (op == "notification.show") {
            std::string title = textMember(msg, "title", kProductName);
            std::string body = textMember(msg, "body");
            std::string icon = textMember(msg, "icon");
            bool shown = false;
            if (notificationsAvailable()) {
                NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(),
                                                                icon.empty() ? nullptr : icon.c_str());
                GError* error = nullptr;
                shown = notify_notification_show(n, &error);
                if (error) {
                    log::warning("bridge", std::string("notification failed: ") + error->message);
                    g_error_free(error);
                }
                g_object_unref(n);
            }
            if (!shown) log::info(label, "notification: " + title + (body.empty() ? "" : ": " + body));
            reply(label, id, nullptr);
        } else if (op == "http.request") {
            std::string url = textMember(msg, "url");
            if (url.empty()) return refuse("http.request without url");
            if (!host::httpRequestAllowed(url))
                return refuse("http.request refused: " + url + " is outside the allowed scope");
            host::performHttpRequest(msg, [live = live_, label, id, this](host::CommandResult result) {
                std::lock_guard lock(live->mutex);
                if (!live->native) return;
                live->native->post([live, label, id, this, result = std::move(result)] {
                    if (!live->native) return;
                    if (result.error)
                        replyError(label, id, *result.error);
                    else
                        reply(label, id, result.value);
                });
            });
        } else if (op == "shell.open") {
            std::string target = textMember(msg, "target");
            if (auto error = host::openWithDesktop(target))
                refuse(*error);
            else
                reply(label, id, nullptr);
        } else if (op == "page.start") {
            // A reloaded page: what its predecessor in this window left running ends with it.
            windowClosed(label);
            reply(label, id, nullptr);
        } else if (op.starts_with("bus.") || op.starts_with("worker.")) {
            if (!handleEngineOp(label, op, msg, id)) refuse("unknown op " + op);
        } else if (op == "store.record") {
            // Recording runs on the window's recorder thread; the page never waits for it.
            if (workers_)
                store::recordFromPage(*workers_, label, msg.contains("record") ? msg.at("record") : nullptr);
            reply(label, id, nullptr);
        } else if (op == "log") {
            log::write(log::parseLevel(textMember(msg, "level")), label.empty() ? "page" : label,
                       textMember(msg, "message"));
        } else {
            refuse("unknown op " + op);
        }
    } catch (const std::exception& e) {
        log::error("bridge", "frame from " + label + " failed: " + e.what());
        replyError(label, id, std::string("internal error: ") + e.what());
    }
}

void Bridge::attachEngine(bus::BusHub& hub, workers::WorkerRuntime& workers) {
    hub_ = &hub;
    workers_ = &workers;
}

void Bridge::sendEvent(const std::string& label, const std::string& name, json::value payload) {
    if (payload.is_object()) {
        auto& members = payload.get_object();
        if (auto* data = members.if_contains("data"); data && findColumnSet(*data)) {
            const json::value columns = std::move(*data);  // moved, not copied: it may be tens of MB
            members.erase("data");
            sendColumns(label, name, std::move(members), columns);
            return;
        }
    }
    postFrame(label, eventFrame(name, payload), false);
}

bool Bridge::sendColumns(const std::string& label, const std::string& name, json::object members,
                         const json::value& data) {
    bool binary = false;
    {
        std::lock_guard lock(live_->mutex);
        if (!live_->native) return true;
        binary = live_->native->binaryFrames();
    }
    // Encoded here, on the sending thread, so the main loop only hands the frame over.
    auto frame = columnsFrame(kProtocolVersion, name, std::move(members), data, binary);
    if (!frame) return false;
    postFrame(label, std::move(*frame), binary);
    return true;
}

void Bridge::postFrame(const std::string& label, std::string frame, bool binary) {
    std::lock_guard lock(live_->mutex);
    if (!live_->native) return;
    // Through the main loop, which keeps the order of everything sent from one thread.
    live_->native->post([live = live_, label, frame = std::move(frame), binary]() mutable {
        if (!live->native) return;
        if (binary)
            live->native->deliverBinary(label, std::move(frame));
        else
            live->native->deliver(label, frame);
    });
}

void Bridge::windowClosed(const std::string& label) {
    if (hub_) hub_->leaveAll(label);
    std::erase_if(listening_, [&](const auto& entry) { return entry.first.first == label; });
    if (workers_) workers_->terminateAll(label);
}

bool Bridge::handleEngineOp(const std::string& label, const std::string& op, const json::object& msg,
                            const json::value& id) {
    if (!hub_ || !workers_) return false;
    auto refuse = [&](const std::string& error) {
        log::warning("bridge", "frame from " + label + " refused: " + error);
        replyError(label, id, error);
    };
    auto workerId = [&]() -> workers::WorkerId {
        const auto* w = msg.if_contains("worker");
        return w && w->is_number() ? w->to_number<workers::WorkerId>() : 0;
    };
    const json::value* data = msg.if_contains("data");
    const json::value nothing;

    if (op == "bus.listen" || op == "bus.unlisten") {
        std::string channel = textMember(msg, "channel");
        if (channel.empty()) {
            refuse(op + " without channel");
            return true;
        }
        auto key = std::make_pair(label, channel);
        if (op == "bus.listen") {
            if (!listening_.count(key)) {
                listening_[key] =
                    hub_->join(label, channel, [this, label](const std::string& ch, const json::value& m) {
                        // A column set goes out without a copy of its bytes into an event payload.
                        if (!sendColumns(label, "bus", json::object{{"channel", ch}}, m))
                            sendEvent(label, "bus", json::object{{"channel", ch}, {"data", m}});
                    });
            }
        } else if (auto it = listening_.find(key); it != listening_.end()) {
            hub_->leave(it->second);
            listening_.erase(it);
        }
        reply(label, id, nullptr);
    } else if (op == "bus.post") {
        std::string channel = textMember(msg, "channel");
        if (channel.empty()) {
            refuse("bus.post without channel");
            return true;
        }
        hub_->postFromPage(label, channel, data ? *data : nothing);
        reply(label, id, nullptr);
    } else if (op == "worker.start") {
        std::string error;
        auto started = workers_->start(label, textMember(msg, "kind"), error);
        if (started == 0)
            refuse(error);
        else
            reply(label, id, started);
    } else if (op == "worker.post") {
        if (!workers_->post(label, workerId(), data ? *data : nothing))
            log::warning("bridge", label + " posted to a worker that has ended");
        reply(label, id, nullptr);
    } else if (op == "worker.terminate") {
        workers_->terminate(label, workerId());
        reply(label, id, nullptr);
    } else {
        return false;
    }
    return true;
}

}  // namespace farnook::bridge
