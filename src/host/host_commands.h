#pragma once
// The named commands pages call (docs/commands.md): greet, zoom_window, close_splashscreen,
// close_partners, execute_external_app, addon_program, start_addon.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/windows.h"

namespace farnook::host {

struct CommandResult {
    std::optional<std::string> error;  // set: the call failed with this text
    boost::json::value value;          // the result otherwise (null for none)
};

class HostCommands {
public:
    explicit HostCommands(Windows& windows, HostOptions options = {});

    // Runs command `name` for the page of `caller`; `done` is called exactly once, on the main thread.
    void call(const std::string& caller, const std::string& name, const boost::json::object& args,
              std::function<void(CommandResult)> done);

    const HostOptions& options() const { return options_; }

private:
    Windows& windows_;
    HostOptions options_;
};

// Program file and working directory for execute_external_app, under Windows path rules
// ("/" and "\" both separate). error is set when the program file has no parent directory.
struct ExternalProgram {
    std::string file;
    std::string directory;
    std::optional<std::string> error;
};
ExternalProgram resolveExternalProgram(const std::string& os, const std::string& path);

// Starts `program` detached (new session, no inherited descriptors, output to /dev/null) in its
// directory and returns at once. A relative file or directory is taken from the caller's current folder,
// not from the folder the program starts in. Returns the error text on failure.
std::optional<std::string> startDetached(const ExternalProgram& program,
                                         const std::vector<std::string>& arguments = {});

// Scopes of the two host services.
bool httpRequestAllowed(const std::string& url);
bool shellOpenAllowed(const std::string& target);

}  // namespace farnook::host

namespace farnook::host {

// Performs one http.request ({url, method, headers, body}) as `userAgent` on a thread of its own; `done` is
// called once, on that thread, with {status, headers, body} or the error text. https verifies the server
// against the system's certificates (except for 127.0.0.1).
void performHttpRequest(const boost::json::object& request, std::string userAgent,
                        std::function<void(CommandResult)> done);

// Opens `target` with the desktop's handler (xdg-open), detached. Refused unless shellOpenAllowed.
std::optional<std::string> openWithDesktop(const std::string& target);

}  // namespace farnook::host
