#pragma once
// A NativeWindows that records what the host asks of it and runs posted tasks when the test drains them.
// It stands in for the window system at the unit seam between Windows/Bridge/HostCommands and a backend.
#include <boost/json.hpp>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/native_windows.h"

namespace farnook::testing {

class RecordingWindows : public host::NativeWindows {
public:
    struct Applied {
        std::string label, action;
        boost::json::value value;
    };

    std::string open(const std::string& label, const host::WindowOptions& options) override {
        opened.push_back(label);
        lastOptions = options;
        return failOpen;
    }
    std::string apply(const std::string& label, const std::string& action,
                      const boost::json::value& value) override {
        applied.push_back({label, action, value});
        return "";
    }
    void dialog(const std::string&, const host::DialogRequest& request,
                std::function<void(std::optional<bool>)> done) override {
        dialogs.push_back(request);
        done(dialogAnswer);
    }
    void deliver(const std::string& label, const std::string& frame) override {
        delivered.push_back({label, frame});
    }
    bool binaryFrames() const override { return binary; }
    void deliverBinary(const std::string& label, std::string frame) override {
        deliveredBinary.push_back({label, std::move(frame)});
    }
    void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    int run() override { return 0; }
    void quit() override { ++quitCalls; }

    // Runs the posted tasks as the main loop would.
    void drain() {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    // Frames delivered to `label`, parsed.
    std::vector<boost::json::object> framesFor(const std::string& label) const {
        std::vector<boost::json::object> out;
        for (const auto& [l, frame] : delivered)
            if (l == label) out.push_back(boost::json::parse(frame).as_object());
        return out;
    }

    std::string failOpen;
    std::optional<bool> dialogAnswer = true;
    std::vector<std::string> opened;
    host::WindowOptions lastOptions;
    std::vector<Applied> applied;
    std::vector<host::DialogRequest> dialogs;
    std::vector<std::pair<std::string, std::string>> delivered;
    bool binary = false;  // as the browser backend: column sets go out as binary frames
    std::vector<std::pair<std::string, std::string>> deliveredBinary;
    std::deque<std::function<void()>> tasks;
    int quitCalls = 0;
};

}  // namespace farnook::testing
