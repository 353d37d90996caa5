#pragma once
// Command line: --profile DIR, --feed-config FILE, --backend gtk|browser, --port N, --help, --version.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/host_options.h"

namespace farnook {

inline constexpr const char* kProductName = "Korvane Farnook";
inline constexpr const char* kVersion = "2.0.0";
inline constexpr const char* kIdentifier = "korvane.tessaly.farnook";
inline constexpr int kDefaultBrowserPort = 17360;

struct Options {
    std::filesystem::path profile;     // default $XDG_DATA_HOME/korvane.tessaly.farnook
    std::filesystem::path feedConfig;  // default $XDG_CONFIG_HOME/korvane.tessaly.farnook/feed.toml
    std::string backend;               // "gtk" or "browser"; default gtk when a display is present
    int port = -1;                     // browser backend: -1 the default port, 0 any free port
    std::vector<std::string> args;     // the command line as given (handed to a running instance)
};

struct ParseResult {
    std::optional<Options> options;  // empty: exit with exitCode after printing output
    int exitCode = 0;
    std::string output;  // help, version or usage error text
};

ParseResult parseOptions(int argc, char** argv);

// What the host and the bridge need of the options, with the product's name and version.
host::HostOptions hostOptions(const Options& options);

// $XDG_DATA_HOME/korvane.tessaly.farnook (default ~/.local/share/...).
std::filesystem::path defaultProfile();

}  // namespace farnook
