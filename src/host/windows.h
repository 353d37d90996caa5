#pragma once
// The open windows by label: label uniqueness, and the end of the process with the last window.
#include <map>
#include <string>
#include <vector>

#include "host/native_windows.h"

namespace farnook::host {

class Windows {
public:
    explicit Windows(NativeWindows& native);

    // Empty string when the window was created, else the error text (label in use, or the backend's reason).
    std::string create(const std::string& label, const WindowOptions& options);
    std::string apply(const std::string& label, const std::string& action, const boost::json::value& value);
    bool exists(const std::string& label) const;
    std::vector<std::string> labels() const;

    // Sends one bridge frame to every open window.
    void broadcast(const std::string& frame);

    // Called by the backend when a native window is gone; quits the event loop after the last one.
    void onClosed(const std::string& label);

    NativeWindows& native() { return native_; }

private:
    NativeWindows& native_;
    std::map<std::string, WindowOptions> open_;
};

}  // namespace farnook::host
