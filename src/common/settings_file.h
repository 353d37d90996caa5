#pragma once
// The installation settings file (TOML) with the feed's credentials, passphrase, realtime-service key and
// broker endpoints. docs/settings.md gives the format. Nothing here is ever logged or shown: errors name
// the file and the key, never a value.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace farnook::settings {

struct BrokerEndpoint {
    std::string host;
    std::optional<int> port;          // absent: the network's usual port
    std::optional<std::string> path;  // absent: the network's usual path
};

struct FeedSettings {
    std::string brokerUser;
    std::string brokerPassword;
    std::string passphrase;
    std::string realtimeKey;
    std::string realtimeHost;
    std::map<std::string, BrokerEndpoint> networks;  // by `tx_network` name
    std::optional<std::filesystem::path>
        caBundle;  // absolute; relative names are taken from the file's folder
    std::size_t maxInflatedBytes = 8u * 1024u * 1024u;
};

struct FeedSettingsResult {
    std::optional<FeedSettings> settings;
    std::string error;  // set when settings is empty; safe to log
};

FeedSettingsResult loadFeedSettings(const std::filesystem::path& file);

// The cloud storage add-on (the local data service's program) as the `[addon]` table names it.
struct AddonSettings {
    std::filesystem::path program;       // absolute: a relative name is taken from the file's folder
    std::vector<std::string> arguments;  // handed to it as they are, no shell
};

struct AddonSettingsResult {
    std::optional<AddonSettings> settings;
    std::string error;  // set when settings is empty (also when none is set up); safe to log and show
};

// Reads only the `[addon]` table, so the add-on can be found whatever the rest of the file holds.
AddonSettingsResult loadAddonSettings(const std::filesystem::path& file);

// What a log line may say about loaded settings: the networks and the CA bundle, no secret.
std::string describeForLog(const FeedSettings& settings);

}  // namespace farnook::settings
