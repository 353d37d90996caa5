#include "main/options.h"

#include <pwd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <sstream>

namespace farnook {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::filesystem::path home() {
    std::string h = env("HOME");
    if (!h.empty()) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// XDG base folders must be absolute; a relative value is ignored as the XDG rules say.
std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    std::filesystem::path p = env(variable);
    if (!p.empty() && p.is_absolute()) return p;
    return home() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path defaultProfile() { return xdgFolder("XDG_DATA_HOME", ".local/share") / kIdentifier; }

ParseResult parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) o.args.emplace_back(argv[i]);

    std::string profile, feedConfig, backend;
    std::vector<std::string> extras;
    CLI::App app{std::string(kProductName) + ": live drilling data viewer", "farnook"};
    app.footer("Recorded data to a LAS or CSV file: farnook export --help");
    app.set_version_flag("--version", kVersion, "Print the version and exit");
    app.add_option("--profile", profile, "Profile folder (data, logs, the instance lock)");
    app.add_option("--feed-config", feedConfig, "Feed configuration file (TOML)");
    app.add_option("--backend", backend, "Window backend (default gtk when a display is present)")
        ->check(CLI::IsMember({"gtk", "browser"}));
    app.add_option("--port", o.port, "Browser backend port (0: any free port)")->check(CLI::Range(0, 65535));
    // Plain arguments (no leading dash) are only handed to a running instance.
    app.add_option("arguments", extras, "Handed to the running instance");

    ParseResult result;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.output = app.help();
        return result;
    } catch (const CLI::CallForAllHelp&) {
        result.output = app.help("", CLI::AppFormatMode::All);
        return result;
    } catch (const CLI::CallForVersion&) {
        result.output = std::string(kVersion) + "\n";
        return result;
    } catch (const CLI::ParseError& e) {
        result.exitCode = 2;
        result.output = "error: " + std::string(e.what()) + "\n\n" + app.help();
        return result;
    }

    o.profile = profile.empty() ? defaultProfile() : std::filesystem::path(profile);
    o.feedConfig = feedConfig.empty() ? xdgFolder("XDG_CONFIG_HOME", ".config") / kIdentifier / "feed.toml"
                                      : std::filesystem::path(feedConfig);
    if (backend.empty())
        backend = (!env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty()) ? "gtk" : "browser";
    o.backend = backend;
    result.options = std::move(o);
    return result;
}

host::HostOptions hostOptions(const Options& options) {
    return host::HostOptions{kProductName, kVersion, options.feedConfig};
}

}  // namespace farnook
