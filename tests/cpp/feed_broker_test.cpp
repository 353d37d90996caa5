// The feed worker against a real MQTT broker over WebSocket + TLS (tools/test-broker, aedes), with a
// throwaway CA, messages published by the rig tools (tools/rig-simulator/publish.mjs); and a run that
// checks no secret of the settings file reaches the log file or the page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bus/bus_hub.h"
#include "child_process.h"
#include "common/log.h"
#include "feed/feed_worker.h"
#include "feed_test_support.h"
#include "workers/worker_runtime.h"

using namespace farnook;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

using feedtest::PageInbox;
using testsupport::Child;

constexpr const char* kUser = "demo-rig01";
constexpr const char* kPassword = "demo-only-not-a-secret-25";
constexpr const char* kPass = "3f1c2a9e-7b4d-4e8a-9c61-0d5b2f7e8a14";
constexpr const char* kEmail = "geologist@example.com";
// Child processes run with this as their working directory, so that Node finds the mqtt package in
// tools/node_modules, even for a script passed on the command line.
const fs::path kTools = fs::path(FARNOOK_SOURCE_DIR) / "tools";

// Tests only that the key is present, whatever its value: {"type":"account","is_blocked":true}
// matches "type" and "is_blocked" alike. Rig messages reach the page as strings and so never
// match.
bool isStatus(const json::value& v, const char* key) { return v.is_object() && v.get_object().contains(key); }

// Runs the whole path in one process tree: publish() sends through the broker to the feed worker,
// whose output comes back by the runtime's callback into `page`, or over the hub into `comments`.
// Broker and worker each read their own settings file, tools.json and feed.toml, and a test
// connects them by writing the second after the broker has reported its port.
struct FeedBroker : ::testing::Test {
    fs::path dir;
    std::unique_ptr<Child> broker;
    // 0 until startBroker has read the real port from the broker; writeFeedSettings copies the
    // value current when it is called.
    int port = 0;
    bus::BusHub hub;
    PageInbox page, comments;
    std::vector<std::string> pageEvents;  // everything the runtime sent the page, serialized
    // Guards pageEvents between the runtime's callback, which appends, and a test body that reads
    // the list.
    std::mutex pageEventsMutex;
    // What the broker is told to accept. A derived fixture changes them in its constructor,
    // because SetUp already starts the broker with them. writeFeedSettings uses the constants
    // instead, so such a fixture needs its own writer for feed.toml.
    std::string password = kPassword, passphrase = kPass;
    std::unique_ptr<workers::WorkerRuntime> runtime;

    void SetUp() override {
        if (!fs::exists(kTools / "node_modules" / "aedes"))
            GTEST_SKIP() << "tools/ has no node_modules (npm ci)";
        dir = feedtest::makeTempDir("farnook-feed-broker");
        feedtest::run("bash " + feedtest::quote((kTools / "test-broker" / "make-cert.sh").string()) + " " +
                      feedtest::quote((dir / "certs").string()));
        // A second, separate CA, for the test in which the feed trusts the wrong one.
        feedtest::run("bash " + feedtest::quote((kTools / "test-broker" / "make-cert.sh").string()) + " " +
                      feedtest::quote((dir / "other-ca").string()));
        // Port 0 leaves the choice to the broker, which avoids clashes with ports in use; the port
        // comes back in its ready line.
        startBroker(0);
        workers::registerWorkerKind("feed", [] { return std::make_unique<feed::FeedWorker>(); });
        fs::create_directories(dir / "profile");
        // Joins the hub as a page would, so that what the worker posts on the "comments" channel
        // can be told apart from what it sends straight to its own page.
        hub.join("page", "comments", [this](const std::string&, const json::value& m) { comments.push(m); });
    }
    void TearDown() override {
        // The runtime goes first: its workers use the hub, the broker connection and the profile
        // directory, and its callback writes to this fixture.
        runtime.reset();
        broker.reset();
        // GoogleTest calls TearDown after a skipped SetUp too, and then no directory was made.
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Starts a broker and leaves tools.json describing it. Pass 0 for a free port, or the earlier
    // port to restart where a running feed will look for it.
    void startBroker(int wantedPort) {
        const json::object settings{{"broker_url", "wss://127.0.0.1:" + std::to_string(port) + "/mqtt"},
                                    {"broker_username", kUser},
                                    {"broker_password", password},
                                    {"passphrase", passphrase},
                                    {"tx_id", "TX9"},
                                    {"wss_port", wantedPort},
                                    {"cert_file", (dir / "certs" / "server.pem").string()},
                                    {"key_file", (dir / "certs" / "server.key").string()},
                                    {"ca_file", (dir / "certs" / "ca.pem").string()}};
        // Written before the launch because the broker is given this path. On the first start the
        // URL in it still holds port 0, and is corrected below.
        feedtest::writeFile(dir / "tools.json", json::serialize(settings));
        broker =
            std::make_unique<Child>(std::vector<std::string>{"node", "test-broker/broker.mjs", "--settings",
                                                             (dir / "tools.json").string()},
                                    kTools);
        // Blocks until the broker prints its one line of JSON, so nothing connects before the port
        // is known: {"wss_port":41234} sets port to 41234. An empty line means that none came.
        const std::string ready = broker->readLine();
        ASSERT_FALSE(ready.empty()) << "the test broker did not start";
        port = static_cast<int>(json::parse(ready).at("wss_port").as_int64());
        json::object withUrl = settings;
        // publish() and subscribe() take their address from broker_url, so the file is written
        // again with the port actually in use.
        withUrl["broker_url"] = "wss://127.0.0.1:" + std::to_string(port) + "/mqtt";
        feedtest::writeFile(dir / "tools.json", json::serialize(withUrl));
    }

    // Call after startBroker, as the port is copied here. `ca` is the CA the feed is to trust, and
    // the table name Sembrin must equal the tx_network that startFeed sends.
    void writeFeedSettings(const fs::path& ca) {
        feedtest::writeFile(
            dir / "feed.toml",
            "[broker]\nusername = \"" + std::string(kUser) + "\"\npassword = \"" + kPassword +
                "\"\n[feed]\npassphrase = \"" + kPass + "\"\nca_bundle = \"" + ca.string() +
                "\"\n[networks.Sembrin]\nhost = \"127.0.0.1\"\nport = " + std::to_string(port) + "\n");
    }

    // Starts a worker and tells it to connect; `type` picks the transport. A test that calls this
    // again resets `runtime` first, since the assignment builds the new runtime before it destroys
    // the old one and the two would overlap.
    workers::WorkerId startFeed(const char* type = "MQTT") {
        runtime = std::make_unique<workers::WorkerRuntime>(
            hub, workers::RuntimePaths{dir / "profile", dir / "feed.toml"},
            [this](const std::string&, const std::string& event, json::value payload) {
                {
                    // The inner block releases the lock before page.push, so the two inboxes'
                    // locks are not held together.
                    std::lock_guard lock(pageEventsMutex);
                    pageEvents.push_back(event + " " + json::serialize(payload));
                }
                // Only worker messages go to the inbox, stripped of their wrapper; every event,
                // this kind included, is kept in pageEvents.
                if (event == "worker.message") page.push(payload.at("data"));
            });
        std::string error;
        // An id of 0 means that the start failed, with the reason in `error`.
        const auto id = runtime->start("dashboard", "feed", error);
        EXPECT_NE(id, 0u) << error;
        runtime->post("dashboard", id,
                      json::object{{"action", "connect"},
                                   {"type", type},
                                   {"data",
                                    {{"email_address", kEmail},
                                     {"tx_id", "TX9"},
                                     {"tx_network", "Sembrin"},
                                     {"unique_client_identifier", "client-7"}}}});
        return id;
    }

    // Publishes as the rig does, through the broker named in tools.json. The suffix goes into the
    // shell command unquoted, so keep it to plain topic characters; the JSON is quoted.
    void publish(const std::string& suffix, const std::string& jsonText) {
        feedtest::run("cd " + feedtest::quote(kTools.string()) +
                      " && node rig-simulator/publish.mjs --settings " +
                      feedtest::quote((dir / "tools.json").string()) + " --topic-suffix " + suffix +
                      " --json " + feedtest::quote(jsonText) + " >/dev/null");
    }

    // A subscriber to `topic` that prints "subscribed", then each message as {"retain", "payload"}.
    std::unique_ptr<Child> subscribe(const std::string& topic) {
        // With -e, process.argv[1] is already the first argument after the script. The message
        // handler is set before the connection is made, so a retained message cannot slip by.
        // reconnectPeriod 0 turns off reconnecting: after a broker restart a test needs a new
        // subscriber.
        const std::string script =
            "import mqtt from 'mqtt'; import {readFileSync} from 'node:fs';"
            "const s = JSON.parse(readFileSync(process.argv[1], 'utf8'));"
            "const c = mqtt.connect(s.broker_url, {username: s.broker_username, password: s.broker_password,"
            " ca: readFileSync(s.ca_file), reconnectPeriod: 0});"
            "c.on('message', (t, p, packet) => console.log(JSON.stringify({retain: packet.retain,"
            " payload: p.toString()})));"
            "c.on('connect', () => c.subscribe(process.argv[2], () => console.log('subscribed')));";
        return std::make_unique<Child>(std::vector<std::string>{"node", "--input-type=module", "-e", script,
                                                                (dir / "tools.json").string(), topic},
                                       kTools);
    }

    // The next message a subscriber prints, or null when none comes within the guard.
    static json::value nextMessage(Child& sub, int guardMs = 30000) {
        // The guard applies to each line read, so skipping "subscribed" starts it afresh. An empty
        // line ends the loop.
        for (std::string line = sub.readLine(guardMs); !line.empty(); line = sub.readLine(guardMs))
            if (line != "subscribed") return json::parse(line);
        // Null cannot be confused with a message, as the script prints each one as an object.
        return nullptr;
    }

    // The retained message on `topic`, read by a fresh subscriber.
    std::string retained(const std::string& topic) {
        // A broker hands a retained message to each new subscriber, so a fresh one is needed for
        // each look. The temporary child lives to the end of this statement, long enough for the
        // read. With nothing retained, this waits out the guard and returns an empty string.
        const auto m = nextMessage(*subscribe(topic));
        return m.is_object() ? std::string(m.at("payload").as_string()) : std::string();
    }

    // How many lines of the log file hold `text`.
    static std::size_t linesWith(const fs::path& file, const std::string& text) {
        std::istringstream in(feedtest::readFile(file));
        std::size_t n = 0;
        // Adds 1 for a line that holds the text, however often it occurs there, and 0 for any
        // other.
        for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
        return n;
    }
    // Waits (with a guard, not a timing assertion) until `times` lines of the log file hold `text`.
    static bool logReaches(const fs::path& file, const std::string& text, std::size_t times = 1) {
        // 300 tries 100 ms apart give about 30 s. `times` counts from the start of the file, so
        // lines logged before the call count as well.
        for (int i = 0; i < 300; ++i) {
            if (linesWith(file, text) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

}  // namespace

TEST_F(FeedBroker, ConnectsAnnouncesAndDeliversTheRigsMessages) {
    writeFeedSettings(dir / "certs" / "ca.pem");
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_connected"); }))
        << "never connected";
    // The payload is JSON text, so the quotation marks are part of the expected value. The
    // announcement may follow the status message, which the guard in retained() allows for.
    EXPECT_EQ(retained("korvane/online/TX9/" + std::string(kEmail)), "\"true\"");

    const std::string envelope = R"({"action":"well_data","data":{"well_id":"W9","measured_depth":2500.25}})";
    publish("welldata", envelope);
    auto got = page.waitFor([](const json::value& v) { return v.is_string(); });
    ASSERT_TRUE(got);
    // Compared as text, not as parsed JSON: the envelope must arrive character for character.
    EXPECT_EQ(got->as_string(), envelope);

    publish("comment/add",
            R"({"action":"annotation_added","data":{"_id":"k1","well_id":"W9","comment":"trip","time":0}})");
    // Any message will do, because this inbox is fed by the hub channel alone.
    auto c = comments.waitFor([](const json::value&) { return true; });
    ASSERT_TRUE(c);
    EXPECT_EQ(c->at("action"), "annotation_added");

    publish("users/remote/allowedusers", R"({"data":[{"email":"geologist@example.com","is_blocked":true}]})");
    EXPECT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "title"); }));
    // Marks the inbox after the "title" message, so that the notice found below is one that came
    // later, in answer to the second publish.
    const auto before = page.snapshot().size();
    publish("welldata", envelope);
    auto notice = page.waitFor([](const json::value& v) { return isStatus(v, "type"); }, before);
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, json::value(json::object{{"type", "account"}, {"is_blocked", true}}));
}

TEST_F(FeedBroker, ReconnectsAfterTheBrokerRestartsAndAnnouncesAgain) {
    writeFeedSettings(dir / "certs" / "ca.pem");
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_connected"); }));
    // The feed's settings name this port, so the new broker must listen on the same one for the
    // worker to find it.
    const int samePort = port;
    broker.reset();  // SIGTERM: the broker closes every connection
    auto down = page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_disconnected"); });
    ASSERT_TRUE(down);
    // Without the mark, the wait below would be met at once by the status of the first connection.
    const auto mark = page.snapshot().size();
    startBroker(samePort);  // a fresh broker: nothing retained, no subscriptions
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_connected"); }, mark))
        << "no reconnect";
    // The new broker started with nothing retained, so this value can only come from a second
    // announcement.
    EXPECT_EQ(retained("korvane/online/TX9/" + std::string(kEmail)), "\"true\"");
    const std::string envelope = R"({"action":"wits_connected"})";
    publish("welldata", envelope);  // re-subscribed
    auto got = page.waitFor([](const json::value& v) { return v.is_string(); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->as_string(), envelope);
}

TEST_F(FeedBroker, PresenceEveryPeriodOnlyWhileConnectedAndNeverWhileBlocked) {
    using namespace std::chrono;
    const fs::path logFile = dir / "profile" / "logs" / "farnook.log";
    // Opened before the feed starts, as later steps count lines in this file.
    log::openFile(dir / "profile" / "logs");
    const char* blockedLine = "Your account is currently blocked. NO PRESENCE INFO SENT";
    const std::string topic = "korvane/TX9/users/connected/user";
    const json::value expected =
        json::parse(R"({"action":"me_connected","data":{"email_address":"geologist@example.com",)"
                    R"("client_unique_identifier":"client-7"}})");
    writeFeedSettings(dir / "certs" / "ca.pem");
    auto presence = subscribe(topic);
    // The subscription must stand before the feed starts: presence is not retained, so a message
    // sent earlier would be lost.
    ASSERT_EQ(presence->readLine(), "subscribed");

    // Connected: the presence message, not retained, once a period and never more often.
    const auto started = steady_clock::now();
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_connected"); }));
    for (int i = 0; i < 3; ++i) {
        const auto m = nextMessage(*presence);
        ASSERT_TRUE(m.is_object()) << "no presence message";
        EXPECT_EQ(m.at("retain"), false);
        // Compared as parsed JSON, so key order and spacing do not matter.
        EXPECT_EQ(json::parse(m.at("payload").as_string()), expected);
    }
    // The clock started before the feed did, so three messages need at least three periods: 3.1
    // periods elapsed pass, 2.9 fail.
    EXPECT_LE(3, (steady_clock::now() - started) / feed::FeedWorker::kPresencePeriod) << "sent more often";

    // Blocked: every tick logs and sends nothing. A presence sent just before the block has had a whole
    // period to arrive by the first blocked tick.
    publish("users/remote/allowedusers", R"({"data":[{"email":"geologist@example.com","is_blocked":true}]})");
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "title"); }));
    ASSERT_TRUE(logReaches(logFile, blockedLine));
    // Empties the subscriber of presence sent before the block; 200 ms without a message ends the
    // loop.
    while (!nextMessage(*presence, 200).is_null()) {
    }
    // Three in total, counting the tick already seen, so at least two more blocked ticks pass
    // before the check for silence.
    ASSERT_TRUE(logReaches(logFile, blockedLine, 3));
    EXPECT_TRUE(nextMessage(*presence, 500).is_null()) << "a presence message while blocked";

    // Admitted again: presence resumes.
    const auto admitted = page.snapshot().size();
    publish("users/remote/allowedusers",
            R"({"data":[{"email":"geologist@example.com","is_blocked":false}]})");
    ASSERT_TRUE(page.waitFor(
        [](const json::value& v) {
            // Equality with the whole object, so a message that carries other keys beside
            // is_blocked does not count as the admission.
            return v == json::object{{"is_blocked", false}};
        },
        admitted));
    EXPECT_TRUE(nextMessage(*presence).is_object()) << "no presence once admitted";
    // Taken once presence has resumed, so the count should stay put; the last check compares it
    // after the reconnect.
    const auto blockedTicks = linesWith(logFile, blockedLine);

    // Not connected: every tick logs and sends nothing; presence resumes after the reconnect.
    const int samePort = port;
    // This subscriber does not reconnect, so it is dropped with the old broker and replaced once
    // the new one is up.
    presence.reset();
    broker.reset();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_disconnected"); }));
    ASSERT_TRUE(logReaches(logFile, "❌ NOT SENDING STATUS TO: users/connected/user"));
    const auto mark = page.snapshot().size();
    startBroker(samePort);
    presence = subscribe(topic);
    ASSERT_EQ(presence->readLine(), "subscribed");
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_connected"); }, mark));
    EXPECT_TRUE(nextMessage(*presence).is_object()) << "no presence after the reconnect";
    EXPECT_EQ(linesWith(logFile, blockedLine), blockedTicks) << "still taken as blocked once admitted";
}

TEST_F(FeedBroker, UntrustedCertificateNeverConnects) {
    writeFeedSettings(dir / "other-ca" / "ca.pem");  // a CA that did not sign the broker's certificate
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_disconnected"); }));
    // The publisher trusts the right CA from tools.json, so the message does reach the broker;
    // only the feed is kept from it.
    publish("welldata", R"({"action":"wits_connected"})");
    for (const auto& v : page.snapshot()) {
        EXPECT_FALSE(isStatus(v, "mqtt_connected"));
        EXPECT_FALSE(v.is_string());
    }
}

namespace {

// Distinctive values, so that any trace of them in a log is found.
constexpr const char* kSecretPassword = "BrokerPw-q8TzX1-only-here";
constexpr const char* kSecretPassphrase = "Passphrase-Hv42Lm-only-here";
// The settings file joins name and secret with a colon. They are kept apart here so that a trace
// of either half alone is found.
constexpr const char* kRealtimeKeyName = "Kn7Rw2.Pz9QaB";
constexpr const char* kRealtimeKeySecret = "RtSecret-Yd5Fj3-only-here";
// Goes only into the feed's settings; the broker keeps expecting kSecretPassword and refuses it.
constexpr const char* kWrongPassword = "WrongPw-Mc6Gs8-only-here";

// Set in the constructor, which runs before SetUp, so the broker starts with the distinctive
// values.
struct FeedSecrets : FeedBroker {
    FeedSecrets() {
        password = kSecretPassword;
        passphrase = kSecretPassphrase;
    }
    // The password is a parameter so that one test can connect first and be refused later; the
    // other secrets stay the same.
    void writeSettings(const std::string& brokerPassword) {
        feedtest::writeFile(
            dir / "feed.toml",
            "[broker]\nusername = \"" + std::string(kUser) + "\"\npassword = \"" + brokerPassword +
                "\"\n[feed]\npassphrase = \"" + kSecretPassphrase + "\"\nca_bundle = \"" +
                (dir / "certs" / "ca.pem").string() + "\"\n[realtime]\nkey = \"" + kRealtimeKeyName + ":" +
                kRealtimeKeySecret +
                // Port 1 on loopback refuses: the realtime path fails with the key in hand.
                "\"\nhost = \"127.0.0.1:1\"\n[networks.Sembrin]\nhost = \"127.0.0.1\"\nport = " +
                std::to_string(port) + "\n");
    }
    // The line of `text` that holds `secret`, for the failure message.
    static std::string lineWith(const std::string& text, const std::string& secret) {
        // For "a\nkey=S\nb" and "S", the match is at 6 and the newline before it at 1, so 5
        // characters from 2 give "key=S". On the first line the cut starts at 0; on a last line
        // without a newline the length is huge and substr stops at the end.
        const auto at = text.find(secret);
        if (at == std::string::npos) return {};
        const auto start = text.rfind('\n', at);
        return text.substr(start == std::string::npos ? 0 : start + 1,
                           text.find('\n', at) - (start == std::string::npos ? 0 : start + 1));
    }
};

}  // namespace

TEST_F(FeedSecrets, NoSecretOfTheSettingsFileReachesALogOrThePage) {
    const fs::path logFile = dir / "profile" / "logs" / "farnook.log";
    log::openFile(dir / "profile" / "logs");
    // A marker for the end of the test: finding it proves that the file searched is the one
    // written to, so a missing secret means something.
    log::log("feed-secrets-test", "start of the run");

    // Connect, data, a blocked user.
    writeSettings(kSecretPassword);
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_connected"); }))
        << "never connected";
    const std::string envelope = R"({"action":"well_data","data":{"well_id":"W9","measured_depth":2500.25}})";
    publish("welldata", envelope);
    ASSERT_TRUE(
        page.waitFor([&](const json::value& v) { return v.is_string() && v.as_string() == envelope; }));
    publish("users/remote/allowedusers", R"({"data":[{"email":"geologist@example.com","is_blocked":true}]})");
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "title"); }));
    // Sent while the user is blocked, to bring out the log line for a withheld message.
    publish("welldata", envelope);
    ASSERT_TRUE(logReaches(logFile, "is blocked"));
    ASSERT_TRUE(logReaches(logFile, "NO PRESENCE INFO SENT"));

    // The realtime path with the key, failing against a closed port.
    runtime.reset();
    startFeed("Ably");
    ASSERT_TRUE(logReaches(logFile, "[Ably] - An error has occurred"));

    // A wrong broker password: refused, then retried.
    runtime.reset();
    writeSettings(kWrongPassword);
    // The inbox spans all the runs of this test, so the wait below must look only at what follows.
    const auto mark = page.snapshot().size();
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return isStatus(v, "mqtt_disconnected"); }, mark));
    ASSERT_TRUE(logReaches(logFile, "[MQTT] - Reconnecting..."));
    // Ends the worker before the log and the events are read, so both cover the whole run.
    runtime.reset();

    const std::string logged = feedtest::readFile(logFile);
    ASSERT_NE(logged.find("start of the run"), std::string::npos);
    std::string posted;
    {
        std::lock_guard lock(pageEventsMutex);
        for (const auto& e : pageEvents) posted += e + "\n";
    }
    // The same proof for the page side: events were indeed collected.
    ASSERT_NE(posted.find("mqtt_connected"), std::string::npos);
    for (const char* secret :
         {kSecretPassword, kSecretPassphrase, kRealtimeKeyName, kRealtimeKeySecret, kWrongPassword}) {
        // EXPECT rather than ASSERT, so that one run reports every secret that turns up, in both
        // places.
        EXPECT_EQ(logged.find(secret), std::string::npos) << "in the log file: " << lineWith(logged, secret);
        EXPECT_EQ(posted.find(secret), std::string::npos)
            << "posted to the page: " << lineWith(posted, secret);
    }
}
