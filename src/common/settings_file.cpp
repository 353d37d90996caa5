#include "common/settings_file.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace farnook::settings {
namespace {

namespace fs = std::filesystem;

struct Reader {
    const fs::path& file;
    std::string error;

    std::string where(std::string_view key) const {
        return "feed settings file " + file.string() + ": " + std::string(key);
    }

    // A text value; absent gives "". A value of another type is an error (the value itself is never quoted).
    std::string text(const toml::node_view<const toml::node>& node, std::string_view key) {
        if (!node) return {};
        if (auto v = node.value<std::string>(); v && node.is_string()) return *v;
        if (error.empty()) error = where(key) + " must be a text";
        return {};
    }
};

// The file's table, or nothing with the reason in `error`.
std::optional<toml::table> readFile(const fs::path& file, std::string& error) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        error = "the feed settings file " + file.string() + " does not exist";
        return std::nullopt;
    }
    if (!fs::is_regular_file(file, ec)) {
        error = "the feed settings file " + file.string() + " is not a file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the feed settings file " + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = "cannot read the feed settings file " + file.string();
        return std::nullopt;
    }
    try {
        return toml::parse(buffer.str(), file.string());
    } catch (const toml::parse_error& e) {
        // The parser's own description may quote the text around the fault, which can be a secret.
        const auto& at = e.source().begin;
        error = "the feed settings file " + file.string() + " is not valid TOML (line " +
                std::to_string(at.line) + ", column " + std::to_string(at.column) + ")";
        return std::nullopt;
    }
}

}  // namespace

FeedSettingsResult loadFeedSettings(const fs::path& file) {
    FeedSettingsResult result;
    auto parsed = readFile(file, result.error);
    if (!parsed) return result;
    const toml::table& root = *parsed;

    Reader r{file, {}};
    FeedSettings s;
    const toml::table& view = root;
    s.brokerUser = r.text(view["broker"]["username"], "broker.username");
    s.brokerPassword = r.text(view["broker"]["password"], "broker.password");
    s.passphrase = r.text(view["feed"]["passphrase"], "feed.passphrase");
    s.realtimeKey = r.text(view["realtime"]["key"], "realtime.key");
    s.realtimeHost = r.text(view["realtime"]["host"], "realtime.host");

    if (auto ca = view["feed"]["ca_bundle"]) {
        const std::string name = r.text(ca, "feed.ca_bundle");
        if (!name.empty()) {
            fs::path p(name);
            if (p.is_relative()) p = file.parent_path() / p;
            if (std::ifstream(p).good())
                s.caBundle = p;
            else if (r.error.empty())
                r.error = "the CA bundle " + p.string() + " named in the feed settings file " +
                          file.string() + " cannot be read";
        }
    }
    if (auto limit = view["feed"]["max_inflated_bytes"]) {
        auto n = limit.value<std::int64_t>();
        if (limit.is_integer() && n && *n > 0)
            s.maxInflatedBytes = static_cast<std::size_t>(*n);
        else if (r.error.empty())
            r.error = r.where("feed.max_inflated_bytes") + " must be a positive whole number";
    }

    if (auto networks = view["networks"]; networks) {
        if (!networks.is_table()) {
            if (r.error.empty()) r.error = r.where("networks") + " must be a table";
        } else {
            for (const auto& [name, node] : *networks.as_table()) {
                const std::string key = "networks." + std::string(name.str());
                const toml::node_view<const toml::node> n{node};
                if (!n.is_table()) {
                    if (r.error.empty()) r.error = r.where(key) + " must be a table";
                    continue;
                }
                BrokerEndpoint e;
                e.host = r.text(n["host"], key + ".host");
                if (e.host.empty() && r.error.empty()) r.error = r.where(key + ".host") + " is missing";
                if (auto port = n["port"]) {
                    auto p = port.value<std::int64_t>();
                    if (port.is_integer() && p && *p > 0 && *p < 65536)
                        e.port = static_cast<int>(*p);
                    else if (r.error.empty())
                        r.error = r.where(key + ".port") + " must be a port number";
                }
                if (n["path"]) e.path = r.text(n["path"], key + ".path");
                s.networks.emplace(std::string(name.str()), std::move(e));
            }
        }
    }

    if (r.error.empty() && s.passphrase.empty()) r.error = r.where("feed.passphrase") + " is missing";
    if (!r.error.empty()) {
        result.error = r.error;
        return result;
    }
    result.settings = std::move(s);
    return result;
}

AddonSettingsResult loadAddonSettings(const fs::path& file) {
    AddonSettingsResult result;
    auto parsed = readFile(file, result.error);
    if (!parsed) return result;
    const toml::table& view = *parsed;
    Reader r{file, {}};
    AddonSettings s;
    const std::string program = r.text(view["addon"]["program"], "addon.program");
    if (auto args = view["addon"]["arguments"]) {
        if (!args.is_array()) {
            r.error = r.where("addon.arguments") + " must be a list of texts";
        } else {
            for (const auto& a : *args.as_array()) {
                if (!a.is_string()) {
                    r.error = r.where("addon.arguments") + " must be a list of texts";
                    break;
                }
                s.arguments.push_back(*a.value<std::string>());
            }
        }
    }
    if (r.error.empty() && program.empty())
        r.error =
            "no cloud storage add-on is set up: name its program in the [addon] table of " + file.string();
    if (!r.error.empty()) {
        result.error = r.error;
        return result;
    }
    s.program = fs::path(program).is_relative() ? file.parent_path() / program : fs::path(program);
    result.settings = std::move(s);
    return result;
}

std::string describeForLog(const FeedSettings& s) {
    std::string text = "networks:";
    if (s.networks.empty()) text += " none";
    bool first = true;
    for (const auto& [name, e] : s.networks) {
        text += (first ? " " : ", ") + name;
        first = false;
    }
    text += s.caBundle ? "; CA bundle " + s.caBundle->string() : "; system CA certificates";
    return text;
}

}  // namespace farnook::settings
