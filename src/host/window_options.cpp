#include "host/window_options.h"

#include <boost/json.hpp>

namespace farnook::host {
namespace {

void readText(const boost::json::object& o, const char* key, std::string& out) {
    if (auto* v = o.if_contains(key); v && v->is_string()) out = std::string(v->as_string());
}
void readFlag(const boost::json::object& o, const char* key, bool& out) {
    if (auto* v = o.if_contains(key); v && v->is_bool()) out = v->as_bool();
}
void readSize(const boost::json::object& o, const char* key, int& out) {
    auto* v = o.if_contains(key);
    if (!v || !v->is_number()) return;
    double d = v->to_number<double>();
    if (d >= 1 && d <= 100000) out = static_cast<int>(d);
}

}  // namespace

WindowOptions WindowOptions::fromJson(const boost::json::object& o) {
    WindowOptions w;
    readText(o, "url", w.url);
    readText(o, "title", w.title);
    readSize(o, "width", w.width);
    readSize(o, "height", w.height);
    readFlag(o, "center", w.center);
    readFlag(o, "resizable", w.resizable);
    readFlag(o, "maximizable", w.maximizable);
    readFlag(o, "minimizable", w.minimizable);
    readFlag(o, "maximized", w.maximized);
    readFlag(o, "decorations", w.decorations);
    readFlag(o, "visible", w.visible);
    readFlag(o, "focus", w.focus);
    readFlag(o, "transparent", w.transparent);
    readFlag(o, "alwaysOnTop", w.alwaysOnTop);
    readFlag(o, "skipTaskbar", w.skipTaskbar);
    return w;
}

boost::json::object WindowOptions::toJson() const {
    return {{"url", url},
            {"title", title},
            {"width", width},
            {"height", height},
            {"center", center},
            {"resizable", resizable},
            {"maximizable", maximizable},
            {"minimizable", minimizable},
            {"maximized", maximized},
            {"decorations", decorations},
            {"visible", visible},
            {"focus", focus},
            {"transparent", transparent},
            {"alwaysOnTop", alwaysOnTop},
            {"skipTaskbar", skipTaskbar}};
}

}  // namespace farnook::host
