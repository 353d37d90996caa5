#include "host/windows.h"

#include "common/log.h"

namespace farnook::host {

Windows::Windows(NativeWindows& native) : native_(native) {}

std::string Windows::create(const std::string& label, const WindowOptions& options) {
    if (open_.count(label)) return "a window with label `" + label + "` already exists";
    open_.emplace(label, options);
    std::string error = native_.open(label, options);
    if (!error.empty()) open_.erase(label);
    return error;
}

std::string Windows::apply(const std::string& label, const std::string& action,
                           const boost::json::value& value) {
    if (!open_.count(label)) return "window not found: " + label;
    return native_.apply(label, action, value);
}

bool Windows::exists(const std::string& label) const { return open_.count(label) > 0; }

std::vector<std::string> Windows::labels() const {
    std::vector<std::string> out;
    for (const auto& [label, options] : open_) out.push_back(label);
    return out;
}

void Windows::broadcast(const std::string& frame) {
    for (const auto& [label, options] : open_) native_.deliver(label, frame);
}

void Windows::onClosed(const std::string& label) {
    if (open_.erase(label) == 0) return;
    log::info("host", "window closed: " + label);
    if (open_.empty()) native_.quit();
}

}  // namespace farnook::host
