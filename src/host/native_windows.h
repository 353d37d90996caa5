#pragma once
// What a window system backend (GTK + WebKitGTK, or the loopback browser backend) provides.
// Every method except post() is called on the main thread only.
#include <boost/json/value.hpp>
#include <functional>
#include <optional>
#include <string>

#include "host/window_options.h"

namespace farnook::host {

struct DialogRequest {
    bool confirm = false;  // confirm (OK and Cancel) or message (OK only)
    std::string message;
    std::string title;
    std::string type;  // "info", "warning", "error", "success"
    std::string okLabel = "Ok";
    std::string cancelLabel = "Cancel";
};

struct SaveDialogRequest {
    std::string title;
    std::string suggestedName;  // file name offered, in the user's last or home folder
};

class NativeWindows {
public:
    virtual ~NativeWindows() = default;

    // Creates the native window and its web view loading the UI for `label`.
    // Returns an empty string on success, else the reason. Uniqueness of labels is checked by Windows.
    virtual std::string open(const std::string& label, const WindowOptions& options) = 0;

    // show, hide, close, minimize, maximize, unmaximize, setResizable, setFullscreen, setSize,
    // startDragging, setZoom, setTitle. Returns an empty string on success, else the reason.
    // `close` must end in a call of closed(label) once the native window is gone.
    virtual std::string apply(const std::string& label, const std::string& action,
                              const boost::json::value& value) = 0;

    // A modal dialog over the window of `label` (confirm: OK and Cancel; message: OK only).
    // `done` gets true for OK, false for Cancel or close, or nothing when this backend has no native
    // dialogs (the browser backend's pages draw their own).
    virtual void dialog(const std::string& label, const DialogRequest& request,
                        std::function<void(std::optional<bool>)> done) = 0;

    // The desktop's file chooser for saving, over the window of `label`; it asks before replacing a file.
    // `done` gets the chosen path, "" when cancelled, or nothing when this backend has no native file
    // chooser (the browser backend: the page asks for the path itself).
    virtual void saveDialog(const std::string& /*label*/, const SaveDialogRequest& /*request*/,
                            std::function<void(std::optional<std::string>)> done) {
        done(std::nullopt);
    }

    // Hands one bridge frame (JSON text) to the page of `label`; dropped if the window is gone.
    virtual void deliver(const std::string& label, const std::string& frame) = 0;
    // Whether this backend carries binary frames (deliverBinary); safe from any thread.
    virtual bool binaryFrames() const { return false; }
    // Hands one binary bridge frame (docs/bridge.md) to the page of `label`; only where binaryFrames().
    virtual void deliverBinary(const std::string& /*label*/, std::string /*frame*/) {}

    // Runs `task` on the main thread, in order. Safe from any thread.
    virtual void post(std::function<void()> task) = 0;

    // Runs the event loop until quit(). Returns 0, or non-zero when the loop could not run.
    virtual int run() = 0;
    virtual void quit() = 0;

    // Set by the owner before run().
    std::function<void(const std::string& label)> closed;                              // window is gone
    std::function<void(const std::string& label, const std::string& frame)> received;  // page -> process
};

}  // namespace farnook::host
