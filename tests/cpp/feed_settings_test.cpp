// The installation settings file: a full file, every way a file can be wrong, and no secret in an error.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "common/settings_file.h"
#include "feed_test_support.h"

using farnook::settings::loadFeedSettings;
namespace fs = std::filesystem;

namespace {

// Distinctive values, so that finding one of them in a log line or an error text cannot be chance.
constexpr const char* kPassword = "Pw-0123456789abcdefghijk";
constexpr const char* kPassphrase = "11111111-2222-3333-4444-555555555555";

// A new folder for each test, made with the fixture and removed in TearDown. write() returns the
// full path, ready for the loader.
struct SettingsFile : ::testing::Test {
    fs::path dir = feedtest::makeTempDir("farnook-settings");
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& text, const std::string& name = "feed.toml") {
        feedtest::writeFile(dir / name, text);
        return dir / name;
    }
};

}  // namespace

TEST_F(SettingsFile, ReadsEverySetting) {
    // One header line is enough, since the loader takes the file without needing a complete
    // certificate.
    feedtest::writeFile(dir / "ca.pem", "-----BEGIN CERTIFICATE-----\n");
    // The raw strings are broken off around the constants so that the file holds the same values
    // the checks compare with.
    const auto file = write(std::string(R"(
[broker]
username = "demo-user1"
password = ")") + kPassword +
                            R"("

[feed]
passphrase = ")" + kPassphrase +
                            R"("
ca_bundle = "ca.pem"
max_inflated_bytes = 1048576

[realtime]
key = "appid.keyid:secret"
host = "127.0.0.1"

[networks.Sembrin]
host = "127.0.0.1"
port = 18884

[networks."Vantore #1"]
host = "localhost"
path = "/ws"
)");
    auto r = loadFeedSettings(file);
    ASSERT_TRUE(r.settings) << r.error;
    const auto& s = *r.settings;
    EXPECT_EQ(s.brokerUser, "demo-user1");
    EXPECT_EQ(s.brokerPassword, kPassword);
    EXPECT_EQ(s.passphrase, kPassphrase);
    EXPECT_EQ(s.realtimeKey, "appid.keyid:secret");
    EXPECT_EQ(s.realtimeHost, "127.0.0.1");
    // A relative `ca_bundle` is resolved against the folder of the settings file, not the working
    // directory.
    EXPECT_EQ(s.caBundle, dir / "ca.pem");
    EXPECT_EQ(s.maxInflatedBytes, 1048576u);
    ASSERT_EQ(s.networks.size(), 2u);
    EXPECT_EQ(s.networks.at("Sembrin").host, "127.0.0.1");
    EXPECT_EQ(s.networks.at("Sembrin").port, 18884);
    // `port` and `path` are optional and stay unset when the file leaves them out, so the network
    // table's own defaults can apply later.
    EXPECT_FALSE(s.networks.at("Sembrin").path);
    EXPECT_EQ(s.networks.at("Vantore #1").path, "/ws");
    EXPECT_FALSE(s.networks.at("Vantore #1").port);

    const std::string described = farnook::settings::describeForLog(s);
    EXPECT_NE(described.find("Sembrin, Vantore #1"), std::string::npos) << described;
    // "secret" is the tail of the realtime key, so this also catches a key that was written out.
    // The broker's user name counts as private as well.
    for (const char* secret : {kPassword, kPassphrase, "secret", "demo-user1"})
        EXPECT_EQ(described.find(secret), std::string::npos) << secret;
}

TEST_F(SettingsFile, MinimalFileHasDefaults) {
    // The passphrase is the one setting a file cannot do without.
    auto r = loadFeedSettings(write(std::string("[feed]\npassphrase = \"") + kPassphrase + "\"\n"));
    ASSERT_TRUE(r.settings) << r.error;
    // The default limit is 8 MiB, that is 8388608 bytes.
    EXPECT_EQ(r.settings->maxInflatedBytes, 8u * 1024 * 1024);
    EXPECT_FALSE(r.settings->caBundle);
    EXPECT_TRUE(r.settings->networks.empty());
    EXPECT_TRUE(r.settings->brokerPassword.empty());
}

TEST_F(SettingsFile, FaultsGiveAClearErrorWithoutSecrets) {
    // Put in front of most of the faulty parts, so that a password is already in the file when the
    // error text is made.
    const std::string secrets = std::string("[broker]\npassword = \"") + kPassword + "\"\n";
    struct Case {
        const char* name;
        std::string text;  // empty: the file is not written
        const char* expected;
    };
    const Case cases[] = {
        {"missing file", "", "does not exist"},
        {"broken TOML next to a secret",
         std::string("[broker]\npassword = \"") + kPassword + "\nusername = \"x\"\n",
         "is not valid TOML (line 2"},
        {"passphrase missing", secrets, "feed.passphrase is missing"},
        {"passphrase not a text", secrets + "[feed]\npassphrase = 12345\n", "feed.passphrase must be a text"},
        {"password not a text", "[broker]\npassword = [\"" + std::string(kPassword) + "\"]\n",
         "broker.password must be a text"},
        {"unreadable CA bundle",
         secrets + "[feed]\npassphrase = \"" + kPassphrase + "\"\nca_bundle = \"no-such-ca.pem\"\n",
         "no-such-ca.pem named in the feed settings file"},
        {"bad inflate limit",
         secrets + "[feed]\npassphrase = \"" + kPassphrase + "\"\nmax_inflated_bytes = -1\n",
         "feed.max_inflated_bytes must be a positive whole number"},
        {"bad port", secrets + "[feed]\npassphrase = \"p\"\n[networks.Eclipse]\nhost = \"h\"\nport = 70000\n",
         "networks.Eclipse.port must be a port number"},
        {"network without host", secrets + "[feed]\npassphrase = \"p\"\n[networks.Eclipse]\nport = 443\n",
         "networks.Eclipse.host is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text means a path that was never written. The other cases overwrite the same
        // feed.toml one after another.
        const fs::path file = c.text.empty() ? dir / "absent.toml" : write(c.text);
        auto r = loadFeedSettings(file);
        EXPECT_FALSE(r.settings);
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
        // The message must name the file, so that the person who installs knows which one to
        // correct.
        EXPECT_NE(r.error.find(file.string()), std::string::npos) << r.error;
        // 12345 is the passphrase of the wrong type: a value that is refused must not be quoted
        // back either.
        for (const char* secret : {kPassword, kPassphrase, "12345"})
            EXPECT_EQ(r.error.find(secret), std::string::npos) << r.error;
    }
}

TEST_F(SettingsFile, UnreadableFileIsAnError) {
    // A folder in place of the file cannot be read as one, whoever runs the test.
    fs::create_directory(dir / "feed.toml");
    auto r = loadFeedSettings(dir / "feed.toml");
    EXPECT_FALSE(r.settings);
    // The reason depends on the system, so only the file name is required in the text.
    EXPECT_NE(r.error.find("feed.toml"), std::string::npos) << r.error;
}

TEST_F(SettingsFile, DemoFileMatchesTheLoopbackTools) {
    // The demo file names its CA bundle relative to itself: lay out the same folders.
    const fs::path source = fs::path(FARNOOK_SOURCE_DIR);
    // The demo file lies two levels below the root and its bundle under build/, so both branches
    // are needed for the relative path to resolve.
    fs::create_directories(dir / "tools" / "demo");
    fs::create_directories(dir / "build" / "demo-certs");
    fs::copy_file(source / "tools" / "demo" / "feed.toml", dir / "tools" / "demo" / "feed.toml");
    feedtest::writeFile(dir / "build" / "demo-certs" / "ca.pem", "-----BEGIN CERTIFICATE-----\n");

    auto r = loadFeedSettings(dir / "tools" / "demo" / "feed.toml");
    ASSERT_TRUE(r.settings) << r.error;
    // The loopback tools take their values from this file; comparing the two catches a change made
    // on one side only.
    const auto tools =
        boost::json::parse(feedtest::readFile(source / "tools" / "lib" / "demo-settings.json"));
    EXPECT_EQ(r.settings->passphrase, tools.at("passphrase").as_string());
    EXPECT_EQ(r.settings->brokerUser, tools.at("broker_username").as_string());
    EXPECT_EQ(r.settings->brokerPassword, tools.at("broker_password").as_string());
    // With no networks the loop below would pass without checking a thing.
    EXPECT_FALSE(r.settings->networks.empty());
    for (const auto& [name, endpoint] : r.settings->networks) {
        EXPECT_EQ(endpoint.host, "127.0.0.1") << name;
        EXPECT_EQ(endpoint.port, tools.at("wss_port").as_int64()) << name;
    }
}
