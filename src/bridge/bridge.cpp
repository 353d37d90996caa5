#include "bridge/bridge.h"

#include <libnotify/notify.h>

#include <boost/json.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "bridge/columns.h"
#include "common/json_text.h"
#include "common/log.h"

namespace farnook::bridge {

struct Bridge::Liveness {
    std::mutex mutex;
    host::NativeWindows* native = nullptr;  // null once the bridge is gone
};

struct Bridge::Audiences {
    std::mutex mutex;
    // Page label → the channels it was last told; nothing yet for a page that has not been told.
    std::map<std::string, std::optional<std::set<std::string>>> told;
};

namespace {

namespace json = boost::json;

std::string textMember(const json::object& o, const char* key, std::string fallback = {}) {
    if (const auto* v = o.if_contains(key); v && v->is_string()) return std::string(v->get_string());
    return fallback;
}

// libnotify takes the application's name once, at the first call.
bool notificationsAvailable(const std::string& productName) {
    static const bool initialised = notify_init(productName.c_str());
    if (!initialised) return false;
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *specVersion = nullptr;
    bool ok = notify_get_server_info(&name, &vendor, &version, &specVersion);
    g_free(name);
    g_free(vendor);
    g_free(version);
    g_free(specVersion);
    return ok;
}

// The `data` member of a bus or worker post; null when the page sent none.
const json::value& dataMember(const json::object& o) {
    static const json::value none;
    const json::value* data = o.if_contains("data");
    return data ? *data : none;
}

workers::WorkerId workerMember(const json::object& o) {
    const auto* w = o.if_contains("worker");
    return w && w->is_number() ? w->to_number<workers::WorkerId>() : 0;
}

}  // namespace

Bridge::Bridge(host::Windows& windows, host::HostCommands& commands)
    : windows_(windows),
      commands_(commands),
      live_(std::make_shared<Liveness>()),
      audiences_(std::make_shared<Audiences>()) {
    live_->native = &windows_.native();
    addPageOperations();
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

void Bridge::Reply::ok(const json::value& result) const { bridge_->reply(label_, id_, result); }

void Bridge::Reply::error(const std::string& text) const { bridge_->replyError(label_, id_, text); }

void Bridge::Reply::refuse(const std::string& text) const {
    log::warning("bridge", "frame from " + label_ + " refused: " + text);
    error(text);
}

void Bridge::addOperation(const std::string& name, Operation operation) {
    if (!operations_.emplace(name, std::move(operation)).second)
        throw std::logic_error("bridge operation " + name + " is added twice");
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
        const Reply answer(*this, label, id);

        const auto* version = msg.if_contains("v");
        if (!version || !version->is_number() || version->to_number<double>() != kProtocolVersion)
            return answer.refuse("unsupported protocol version (expected " +
                                 std::to_string(kProtocolVersion) + ")");
        std::string op = textMember(msg, "op");
        if (op.empty()) return answer.refuse("frame without op");
        auto operation = operations_.find(op);
        if (operation == operations_.end()) return answer.refuse("unknown op " + op);
        operation->second(label, msg, answer);
    } catch (const std::exception& e) {
        log::error("bridge", "frame from " + label + " failed: " + e.what());
        replyError(label, id, std::string("internal error: ") + e.what());
    }
}

void Bridge::addPageOperations() {
    addOperation("command", [this](const std::string& label, const json::object& msg, const Reply& answer) {
        std::string name = textMember(msg, "name");
        if (name.empty()) return answer.refuse("command without name");
        json::object args;
        if (const auto* a = msg.if_contains("args"); a && !a->is_null()) {
            if (!a->is_object()) return answer.refuse("command " + name + " args must be an object");
            args = a->get_object();
        }
        commands_.call(label, name, args, [answer](host::CommandResult result) {
            if (result.error)
                answer.error(*result.error);
            else
                answer.ok(result.value);
        });
    });

    addOperation("window.create", [this](const std::string&, const json::object& msg, const Reply& answer) {
        std::string target = textMember(msg, "label");
        if (target.empty()) return answer.refuse("window.create without label");
        host::WindowOptions options;
        if (const auto* o = msg.if_contains("options"); o && o->is_object())
            options = host::WindowOptions::fromJson(o->get_object());
        std::string error = windows_.create(target, options);
        if (error.empty())
            answer.ok(nullptr);
        else
            answer.refuse(error);
    });
    addOperation("window.op", [this](const std::string& label, const json::object& msg, const Reply& answer) {
        std::string target = textMember(msg, "label", label);
        std::string action = textMember(msg, "action");
        if (action.empty()) return answer.refuse("window.op without action");
        json::value value;
        if (const auto* v = msg.if_contains("value")) value = *v;
        std::string error = windows_.apply(target, action, value);
        if (error.empty())
            answer.ok(nullptr);
        else
            answer.refuse(error);
    });
    addOperation("window.exists", [this](const std::string&, const json::object& msg, const Reply& answer) {
        answer.ok(windows_.exists(textMember(msg, "label")));
    });

    auto dialog = [this](const std::string& label, const json::object& msg, const Reply& answer) {
        host::DialogRequest request;
        request.confirm = textMember(msg, "op") == "dialog.confirm";
        request.message = textMember(msg, "message");
        request.title = textMember(msg, "title", commands_.options().productName);
        request.type = textMember(msg, "type", "info");
        request.okLabel = textMember(msg, "okLabel", request.okLabel);
        request.cancelLabel = textMember(msg, "cancelLabel", request.cancelLabel);
        auto answered = std::make_shared<bool>(false);
        windows_.native().dialog(label, request,
                                 [answer, answered, confirm = request.confirm](std::optional<bool> choice) {
                                     if (*answered) return;
                                     *answered = true;
                                     if (!choice)
                                         answer.error("dialogs are drawn by the page");
                                     else if (confirm)
                                         answer.ok(*choice);
                                     else
                                         answer.ok(nullptr);
                                 });
    };
    addOperation("dialog.confirm", dialog);
    addOperation("dialog.message", dialog);
    addOperation("dialog.save",
                 [this](const std::string& label, const json::object& msg, const Reply& answer) {
                     host::SaveDialogRequest request;
                     request.title = textMember(msg, "title", commands_.options().productName);
                     request.suggestedName = textMember(msg, "suggestedName");
                     windows_.native().saveDialog(label, request, [answer](std::optional<std::string> path) {
                         if (!path)
                             answer.error("dialogs are drawn by the page");
                         else if (path->empty())
                             answer.ok(nullptr);
                         else
                             answer.ok(json::value(*path));
                     });
                 });

    addOperation(
        "notification.permission", [this](const std::string&, const json::object&, const Reply& answer) {
            answer.ok(notificationsAvailable(commands_.options().productName) ? "granted" : "denied");
        });
    addOperation("notification.show",
                 [this](const std::string& label, const json::object& msg, const Reply& answer) {
                     const std::string& productName = commands_.options().productName;
                     std::string title = textMember(msg, "title", productName);
                     std::string body = textMember(msg, "body");
                     std::string icon = textMember(msg, "icon");
                     bool shown = false;
                     if (notificationsAvailable(productName)) {
                         NotifyNotification* n = notify_notification_new(
                             title.c_str(), body.c_str(), icon.empty() ? nullptr : icon.c_str());
                         GError* error = nullptr;
                         shown = notify_notification_show(n, &error);
                         if (error) {
                             log::warning("bridge", std::string("notification failed: ") + error->message);
                             g_error_free(error);
                         }
                         g_object_unref(n);
                     }
                     if (!shown)
                         log::info(label, "notification: " + title + (body.empty() ? "" : ": " + body));
                     answer.ok(nullptr);
                 });

    addOperation("http.request", [this](const std::string&, const json::object& msg, const Reply& answer) {
        std::string url = textMember(msg, "url");
        if (url.empty()) return answer.refuse("http.request without url");
        if (!host::httpRequestAllowed(url))
            return answer.refuse("http.request refused: " + url + " is outside the allowed scope");
        host::performHttpRequest(msg, commands_.options().userAgent(),
                                 [live = live_, answer](host::CommandResult result) {
                                     std::lock_guard lock(live->mutex);
                                     if (!live->native) return;
                                     live->native->post([live, answer, result = std::move(result)] {
                                         if (!live->native) return;
                                         if (result.error)
                                             answer.error(*result.error);
                                         else
                                             answer.ok(result.value);
                                     });
                                 });
    });
    addOperation("shell.open", [](const std::string&, const json::object& msg, const Reply& answer) {
        if (auto error = host::openWithDesktop(textMember(msg, "target")))
            answer.refuse(*error);
        else
            answer.ok(nullptr);
    });

    addOperation("page.start", [this](const std::string& label, const json::object&, const Reply& answer) {
        // A reloaded page: what its predecessor in this window left running ends with it.
        windowClosed(label);
        answer.ok(nullptr);
    });
    addOperation("log", [](const std::string& label, const json::object& msg, const Reply&) {
        log::write(log::parseLevel(textMember(msg, "level")), label.empty() ? "page" : label,
                   textMember(msg, "message"));
    });
}

void Bridge::attachEngine(bus::BusHub& hub, workers::WorkerRuntime& workers) {
    hub_ = &hub;
    workers_ = &workers;
    addEngineOperations();
    // A page posts on a channel only while some other window or worker hears it: a live record's copies
    // for seven channels are not encoded, sent and parsed for nobody. Told before a joining member can
    // post, so a page that hears a new member's request knows it has an audience to answer.
    hub.onMembershipChange([&hub, weak = std::weak_ptr(audiences_), live = live_] {
        auto audiences = weak.lock();
        if (!audiences) return;
        std::lock_guard lock(audiences->mutex);
        for (auto& [label, told] : audiences->told) {
            auto heard = hub.channelsHeardBeyond(label);
            if (told == heard) continue;
            json::array channels;
            for (const auto& channel : heard) channels.emplace_back(channel);
            told = std::move(heard);
            postFrameWhileLive(live, label, eventFrame("bus.audience", json::object{{"channels", channels}}),
                               false);
        }
    });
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
    postFrameWhileLive(live_, label, std::move(frame), binary);
}

void Bridge::postFrameWhileLive(const std::shared_ptr<Liveness>& live, const std::string& label,
                                std::string frame, bool binary) {
    std::lock_guard lock(live->mutex);
    if (!live->native) return;
    // Through the main loop, which keeps the order of everything sent from one thread.
    live->native->post([live, label, frame = std::move(frame), binary]() mutable {
        if (!live->native) return;
        if (binary)
            live->native->deliverBinary(label, std::move(frame));
        else
            live->native->deliver(label, frame);
    });
}

void Bridge::windowClosed(const std::string& label) {
    {
        std::lock_guard lock(audiences_->mutex);
        audiences_->told.erase(label);  // a later page of the window is told afresh
    }
    if (hub_) hub_->leaveAll(label);
    std::erase_if(listening_, [&](const auto& entry) { return entry.first.first == label; });
    if (workers_) workers_->terminateAll(label);
}

void Bridge::addEngineOperations() {
    auto listen = [this](const std::string& label, const json::object& msg, const Reply& answer) {
        const bool join = textMember(msg, "op") == "bus.listen";
        std::string channel = textMember(msg, "channel");
        if (channel.empty()) return answer.refuse(textMember(msg, "op") + " without channel");
        auto key = std::make_pair(label, channel);
        if (join) {
            {
                std::lock_guard lock(audiences_->mutex);
                audiences_->told.try_emplace(label);
            }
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
        answer.ok(nullptr);
    };
    addOperation("bus.listen", listen);
    addOperation("bus.unlisten", listen);
    addOperation("bus.post", [this](const std::string& label, const json::object& msg, const Reply& answer) {
        std::string channel = textMember(msg, "channel");
        if (channel.empty()) return answer.refuse("bus.post without channel");
        hub_->postFromPage(label, channel, dataMember(msg));
        answer.ok(nullptr);
    });

    addOperation("worker.start",
                 [this](const std::string& label, const json::object& msg, const Reply& answer) {
                     std::string error;
                     auto started = workers_->start(label, textMember(msg, "kind"), error);
                     if (started == 0)
                         answer.refuse(error);
                     else
                         answer.ok(started);
                 });
    addOperation("worker.post",
                 [this](const std::string& label, const json::object& msg, const Reply& answer) {
                     if (!workers_->post(label, workerMember(msg), dataMember(msg)))
                         log::warning("bridge", label + " posted to a worker that has ended");
                     answer.ok(nullptr);
                 });
    addOperation("worker.terminate",
                 [this](const std::string& label, const json::object& msg, const Reply& answer) {
                     workers_->terminate(label, workerMember(msg));
                     answer.ok(nullptr);
                 });
}

}  // namespace farnook::bridge
