// The feed worker's realtime path against the loopback stand-in of the realtime service
// (tools/realtime-standin) over WebSocket + TLS with a throwaway CA; the rig's side is played by the
// service's official JavaScript client (npm `ably`), so both ends are checked against a third.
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
#include "feed/feed_worker.h"
#include "feed/realtime_client.h"
#include "feed_test_support.h"
#include "workers/worker_runtime.h"

using namespace farnook;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

using feedtest::PageInbox;
using testsupport::Child;

constexpr const char* kKey = "demoapp.keyid:demo-secret-not-real-0123456789abcdefghijk";
constexpr const char* kSecret = "demo-secret-not-real-0123456789abcdefghijk";
constexpr const char* kEmail = "geologist@example.com";
// Node children run with this folder as their working directory, so the relative script paths and
// the `ably` import resolve here.
const fs::path kTools = fs::path(FARNOOK_SOURCE_DIR) / "tools";

// The process's stderr (where the log writes) into a file while alive.
struct StderrCapture {
    fs::path file;
    // Duplicate of the original descriptor 2, held open so that the destructor can put it back.
    int saved = -1;
    explicit StderrCapture(fs::path f) : file(std::move(f)) {
        // Text still buffered for the old stderr has to leave before descriptor 2 changes, or it
        // would land in the capture file.
        std::fflush(stderr);
        saved = dup(2);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // After dup2 descriptor 2 refers to the file by itself, so the first descriptor can be
        // closed at once.
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() {
        // Flushes while descriptor 2 still points at the file, so the last captured text is not
        // sent to the restored stderr.
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
    // Reads the whole file anew on each call, so it can be used while the capture is still
    // running.
    std::string text() const { return feedtest::readFile(file); }
    // Waits (guarded) until the captured text contains `needle`.
    bool waitFor(const std::string& needle) const {
        // 300 rounds with a pause of 100 ms give up after roughly 30 seconds; text that is already
        // there returns at once.
        for (int i = 0; i < 300; ++i) {
            if (text().find(needle) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

// Page items are objects for status and notices but plain strings for data messages. The type is
// checked first, so a string gives false and `get_object` is only used on an object.
bool has(const json::value& v, const char* key) { return v.is_object() && v.get_object().contains(key); }

struct FeedRealtime : ::testing::Test {
    fs::path dir;
    std::unique_ptr<Child> standin;
    std::string url;
    int port = 0;
    bus::BusHub hub;
    PageInbox page, comments;
    // Declared after the hub and the inboxes it uses, so it is destroyed before them even without
    // TearDown.
    std::unique_ptr<workers::WorkerRuntime> runtime;

    void SetUp() override {
        // Skipping here leaves `dir` empty, which TearDown relies on to know that there is nothing
        // to delete.
        if (!fs::exists(kTools / "node_modules" / "ably"))
            GTEST_SKIP() << "tools/ has no node_modules (npm ci)";
        dir = feedtest::makeTempDir("farnook-feed-realtime");
        feedtest::run("bash " + feedtest::quote((kTools / "test-broker" / "make-cert.sh").string()) + " " +
                      feedtest::quote((dir / "certs").string()));
        startStandin(0);
        // A failed ASSERT inside startStandin() only returns from that helper. The URL is then
        // still empty, and this check stops the setup as well.
        ASSERT_FALSE(url.empty());
        // The kind has to be registered before startFeed() asks the runtime for a worker named
        // "feed".
        workers::registerWorkerKind("feed", [] { return std::make_unique<feed::FeedWorker>(); });
        fs::create_directories(dir / "profile");
        // The test joins the bus as a page would, so a comment the worker announces is collected
        // apart from its page messages.
        hub.join("page", "comments", [this](const std::string&, const json::value& m) { comments.push(m); });
    }
    void TearDown() override {
        runtime.reset();
        standin.reset();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // `extra`: more options of the stand-in (--control, --heartbeat-ms).
    void startStandin(int wantedPort, const std::vector<std::string>& extra = {}) {
        const json::object settings{{"realtime_key", kKey},
                                    {"tx_id", "TX9"},
                                    {"realtime_port", wantedPort},
                                    {"cert_file", (dir / "certs" / "server.pem").string()},
                                    {"key_file", (dir / "certs" / "server.key").string()},
                                    {"ca_file", (dir / "certs" / "ca.pem").string()}};
        feedtest::writeFile(dir / "tools.json", json::serialize(settings));
        std::vector<std::string> argv{"node", "realtime-standin/standin.mjs", "--settings",
                                      (dir / "tools.json").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        standin = std::make_unique<Child>(argv, kTools, std::vector<std::string>{}, true);
        // The first line of output is a JSON object with `url` and `port`. Waiting for it keeps
        // the test from going on before the service is up; an empty line counts as a failed start.
        const std::string ready = standin->readLine();
        ASSERT_FALSE(ready.empty()) << "the stand-in did not start";
        url = std::string(json::parse(ready).at("url").as_string());
        port = static_cast<int>(json::parse(ready).at("port").as_int64());
        json::object withUrl = settings;
        withUrl["realtime_url"] = url;
        feedtest::writeFile(dir / "tools.json", json::serialize(withUrl));
    }

    // A subscriber with the official client, attached, that prints each presence message's data: our
    // publications must read right to it too.
    std::unique_ptr<Child> presenceWatcher() {
        // With `-e` there is no script path in process.argv, so the URL and the key are argv[1]
        // and argv[2]. The module input type is what allows `import` and the top-level `await`.
        const std::string script =
            "import * as Ably from 'ably'; import { clientOptions } from './realtime-standin/publish.mjs';"
            "const c = new Ably.Realtime(clientOptions(process.argv[1], process.argv[2]));"
            "const ch = c.channels.get('quenbrask/TX9');"
            "ch.subscribe('korvane/TX9/users/connected/user', (m) => console.log(JSON.stringify(m.data)));"
            "await ch.attach(); console.log('attached');";
        // NODE_EXTRA_CA_CERTS makes Node accept certificates signed by the throwaway CA; without
        // it the TLS handshake would fail.
        auto watcher = std::make_unique<Child>(
            std::vector<std::string>{"node", "--input-type=module", "-e", script, url, kKey}, kTools,
            std::vector<std::string>{"NODE_EXTRA_CA_CERTS=" + (dir / "certs" / "ca.pem").string()});
        // Once this line has come the subscription is in place, so a presence message sent
        // afterwards is not missed. Each later line is the data of one presence message.
        EXPECT_EQ(watcher->readLine(), "attached");
        return watcher;
    }

    // A stand-in that takes control commands, in place of the one started for every test.
    void restartWithControl(const std::vector<std::string>& extra = {}) {
        // The old process is ended first; the assignment in startStandin() alone would start the
        // new one while the old one still ran.
        standin.reset();
        std::vector<std::string> options{"--control"};
        options.insert(options.end(), extra.begin(), extra.end());
        startStandin(0, options);
        writeFeedSettings(kKey, dir / "certs" / "ca.pem");
    }

    // Counts the page items that carry this key: with one {"mqtt_connected": true} and two data
    // strings, count("mqtt_connected") is 1.
    int count(const char* status) {
        int n = 0;
        for (const auto& v : page.snapshot()) n += has(v, status);
        return n;
    }

    // One control command to a stand-in started with --control; its answer.
    json::object control(const std::string& command) {
        // One line out, one line back: commands and answers alternate strictly, and an answer left
        // unread would be taken for that of the next command.
        standin->writeLine(command);
        const std::string answer = standin->readLine();
        EXPECT_FALSE(answer.empty()) << "no answer to " << command;
        // After a missing answer the caller gets an empty object, on which `at` throws, so the
        // test does not go on with made-up numbers.
        return answer.empty() ? json::object{} : json::parse(answer).as_object();
    }

    // Publishes data until one reaches the page after item `mark` (the guard bounds it; nothing is timed):
    // the client must have attached again on its own.
    std::optional<json::value> publishUntilDelivered(std::size_t mark) {
        std::optional<json::value> got;
        for (int i = 0; i < 30 && !got; ++i) {
            // Published anew in each round, because a message sent while the client is not
            // attached may never reach it.
            publish("welldata", R"({"action":"wits_connected"})");
            // Data messages are the only strings on the page, so status objects do not end the
            // wait. Each round waits up to 3 seconds, and `mark` keeps strings from before an
            // interruption from counting.
            got = page.waitFor([](const json::value& v) { return v.is_string(); }, mark,
                               std::chrono::seconds(3));
        }
        return got;
    }

    void writeFeedSettings(const std::string& key, const fs::path& ca) {
        const std::string host = url.substr(std::string("wss://").size());
        // The passphrase plays no part in these tests, but the settings loader refuses a file
        // without one.
        feedtest::writeFile(dir / "feed.toml",
                            "[feed]\npassphrase = \"unused-on-this-path\"\nca_bundle = \"" + ca.string() +
                                "\"\n[realtime]\nkey = \"" + key + "\"\nhost = \"" + host + "\"\n");
    }

    void startFeed() {
        runtime = std::make_unique<workers::WorkerRuntime>(
            hub, workers::RuntimePaths{dir / "profile", dir / "feed.toml"},
            [this](const std::string&, const std::string& event, json::value payload) {
                // Only what the worker posts to its page is collected; other runtime events are
                // ignored. The message itself sits under `data`.
                if (event == "worker.message") page.push(payload.at("data"));
            });
        std::string error;
        const auto id = runtime->start("dashboard", "feed", error);
        // An id of 0 means that the worker did not start, with the reason in `error`.
        ASSERT_NE(id, 0u) << error;
        // The same message a page sends to connect; the type "Ably" chooses the realtime path
        // instead of MQTT.
        runtime->post("dashboard", id,
                      json::object{{"action", "connect"},
                                   {"type", "Ably"},
                                   {"data",
                                    {{"email_address", kEmail},
                                     {"tx_id", "TX9"},
                                     {"tx_network", "videvozirudir"},
                                     {"unique_client_identifier", "client-7"}}}});
    }

    // Publishes one message with the official client, as the rig does.
    void publish(const std::string& suffix, const std::string& jsonText) {
        // Runs to the end before returning, and a failing publisher fails the test through run().
        // The JSON is quoted for the shell but the suffix is not, so it must hold no special
        // characters.
        feedtest::run("cd " + feedtest::quote(kTools.string()) +
                      " && node realtime-standin/publish.mjs --settings " +
                      feedtest::quote((dir / "tools.json").string()) + " --name-suffix " + suffix +
                      " --json " + feedtest::quote(jsonText) + " >/dev/null");
    }
};

}  // namespace

TEST(RealtimeProtocol, MessageDataEncodingsAndHosts) {
    std::string out, error;
    const json::value b64("eJzLSM3JyQcABiwCFQ==");  // zlib("hello")
    // Only the base64 layer is undone: `out` still holds compressed bytes, which is why Python has
    // to inflate them for the comparison.
    ASSERT_TRUE(feed::decodeMessageData(&b64, "base64", out, error)) << error;
    EXPECT_EQ(feedtest::pythonDecompress(out), "hello");
    const json::value text(R"({"action":"annotation_deleted","data":"k1"})");
    // The encodings are undone from right to left, so base64 comes first and fails on plain JSON
    // text.
    ASSERT_TRUE(feed::decodeMessageData(&text, "json/utf-8/base64", out, error) == false);  // not base64
    const json::value wrapped("eyJhIjoxfQ==");                                              // {"a":1}
    // Traced from the right: base64 gives the seven bytes {"a":1}, utf-8 checks them, and json
    // leaves them as text for the caller to parse.
    ASSERT_TRUE(feed::decodeMessageData(&wrapped, "json/utf-8/base64", out, error)) << error;
    EXPECT_EQ(out, R"({"a":1})");
    // Decodes to the single byte 0xFF, which can never occur in valid UTF-8.
    const json::value notUtf8("/w==");
    EXPECT_FALSE(feed::decodeMessageData(&notUtf8, "utf-8/base64", out, error));
    // An encoding the decoder does not handle is an error; the data is not passed on half decoded.
    EXPECT_FALSE(feed::decodeMessageData(&text, "cipher+aes-128-cbc", out, error));
    // Data that arrives as a JSON value instead of a string is serialized, so the caller gets text
    // in either case.
    const json::value object = json::parse(R"({"x":[1,2]})");
    ASSERT_TRUE(feed::decodeMessageData(&object, "", out, error));
    EXPECT_EQ(out, R"({"x":[1,2]})");

    std::string host;
    int port = 0;
    // The brackets belong to the URL syntax for IPv6 and are not part of the host that comes out.
    ASSERT_TRUE(feed::parseRealtimeHost("wss://[::1]:9443", host, port));
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(port, 9443);
    // The scheme is optional, and without a port the default 443 is used.
    ASSERT_TRUE(feed::parseRealtimeHost("realtime.example", host, port));
    EXPECT_EQ(port, 443);
    EXPECT_FALSE(feed::parseRealtimeHost("ws://127.0.0.1:80", host, port));  // the key never travels in clear
    // A port above 65535 is refused and not cut down to 16 bits.
    EXPECT_FALSE(feed::parseRealtimeHost("127.0.0.1:99999", host, port));
    // The key is percent-encoded, since a bare '+' may be read as a space in a query. The first 20
    // characters end just after "%2B", so parameters that follow the key do not matter here.
    EXPECT_EQ(feed::realtimeQuery("a.b:c/d+e").substr(0, 20), "/?key=a.b%3Ac%2Fd%2B");
}

TEST_F(FeedRealtime, ConnectsAnnouncesAndHandlesTheRigsMessages) {
    writeFeedSettings(kKey, dir / "certs" / "ca.pem");
    // The watcher must be attached before the feed starts, or the announcement made on connecting
    // could pass before anybody listens.
    auto watcher = presenceWatcher();

    startFeed();
    // The page gets the same `mqtt_connected` key on the realtime path as over MQTT.
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return has(v, "mqtt_connected"); }))
        << "never connected";
    const std::string presence = watcher->readLine();
    ASSERT_FALSE(presence.empty()) << "no presence message";
    // The published data is itself a JSON text, and the watcher prints it as a JSON string, so it
    // is parsed twice. Comparing parsed values leaves the order of the keys free.
    EXPECT_EQ(json::parse(json::parse(presence).as_string()),
              json::parse(R"({"action":"me_connected","data":{"email_address":"geologist@example.com",)"
                          R"("client_unique_identifier":"client-7"}})"));

    const std::string envelope = R"({"action":"well_data","data":{"well_id":"W9","measured_depth":2500.25}})";
    publish("welldata", envelope);  // zlib-compressed, binary
    auto got = page.waitFor([](const json::value& v) { return v.is_string(); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->as_string(), envelope);
    const auto items = page.snapshot();
    // At least three items: the connected status, the account notice and the data. On this path
    // the notice comes directly before the data message, hence the index size - 2.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[items.size() - 2], json::value(json::object{{"type", "account"}, {"is_blocked", false}}));

    publish("comment/add",
            R"({"action":"annotation_added","data":{"_id":"k1","well_id":"W9","comment":"trip"}})");
    // Comments travel over the bus and not to the worker's page, so they are awaited in the other
    // inbox.
    auto c = comments.waitFor([](const json::value&) { return true; });
    ASSERT_TRUE(c);
    EXPECT_EQ(c->at("action"), "annotation_added");
    EXPECT_EQ(c->at("data").at("_id"), "k1");

    publish("users/remote/allowedusers", R"({"data":[{"email":"geologist@example.com","is_blocked":true}]})");
    // The notice with a title is posted once the list has been applied, so waiting for it makes
    // sure that the block is in force before the next data message.
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return has(v, "title"); }));
    // The blocking notice has a `type` too; searching from this mark on keeps it from being taken
    // for the answer to the next message.
    const auto before = page.snapshot().size();
    publish("welldata", envelope);
    auto notice = page.waitFor([](const json::value& v) { return has(v, "type"); }, before);
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, json::value(json::object{{"type", "account"}, {"is_blocked", true}}));
    // A blocked user loses the data but not the connection.
    for (const auto& v : page.snapshot()) EXPECT_FALSE(has(v, "mqtt_disconnected"));
}

TEST_F(FeedRealtime, WrongKeyIsRefusedAndNeverLogged) {
    // Same key name as kKey with another secret, so the service knows the key and refuses the
    // credentials.
    const std::string wrong = std::string("demoapp.keyid:") + "demo-wrongs-not-real-0123456789abcdefghijk";
    writeFeedSettings(wrong, dir / "certs" / "ca.pem");
    std::string log;
    {
        StderrCapture capture(dir / "stderr.txt");
        startFeed();
        ASSERT_TRUE(capture.waitFor("❌ [Ably] - An error has occurred: ")) << capture.text();
        // Stops the worker while the capture still runs, so the text read next is complete and a
        // late retry would show in it.
        runtime.reset();
        log = capture.text();
    }
    EXPECT_NE(log.find("Invalid credentials (code 40101)"), std::string::npos) << log;
    // Looks for the start of the wrong secret, so a log line that shortened the key would be
    // caught too.
    EXPECT_EQ(log.find("demo-wrongs"), std::string::npos) << log;
    EXPECT_EQ(log.find(kSecret), std::string::npos);
    EXPECT_EQ(log.find("Reconnecting"), std::string::npos) << "a refused key is not tried again";
    // A refused key must leave neither a connected status nor a data message on the page.
    for (const auto& v : page.snapshot()) {
        EXPECT_FALSE(has(v, "mqtt_connected"));
        EXPECT_FALSE(v.is_string());
    }
}

TEST_F(FeedRealtime, ReconnectsAfterTheServiceRestartsAndAttachesAgain) {
    writeFeedSettings(kKey, dir / "certs" / "ca.pem");
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return has(v, "mqtt_connected"); }));
    const int samePort = port;
    standin.reset();  // SIGTERM: every connection ends, every attachment is forgotten
    startStandin(samePort);
    auto got = publishUntilDelivered(page.snapshot().size());
    ASSERT_TRUE(got) << "no reconnect";
    EXPECT_EQ(got->as_string(), R"({"action":"wits_connected"})");
    // The page sees nothing of the interruption: no second connected status and no disconnected
    // one.
    EXPECT_EQ(count("mqtt_connected"), 1) << "the connection is announced once";
    EXPECT_EQ(count("mqtt_disconnected"), 0);
}

TEST_F(FeedRealtime, ASilentServiceIsLeftByTheHeartbeatWatchAndJoinedAgain) {
    restartWithControl({"--heartbeat-ms", "1000"});  // announces an idle interval of 1 s
    StderrCapture capture(dir / "stderr.txt");
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return has(v, "mqtt_connected"); }));
    // The connected status does not yet prove that the channel is attached; a delivered message
    // does, so the silence begins from a working state.
    ASSERT_TRUE(publishUntilDelivered(0)) << "never attached";
    EXPECT_GE(control("silence").at("connections").as_int64(), 1);
    // Nothing heard for the idle interval and its grace: the client lets the connection go and makes a
    // new one (the service would have kept the silent one open for ever).
    ASSERT_TRUE(capture.waitFor("✅ [Ably] - Reconnecting...")) << capture.text();
    EXPECT_NE(
        capture.text().find("The connection to the realtime service was lost: no heartbeat from the service"),
        std::string::npos)
        << capture.text();
    // The mark is taken after the reconnect has been logged, so only a message that came over the
    // new connection can end this wait.
    auto got = publishUntilDelivered(page.snapshot().size());
    ASSERT_TRUE(got) << "not attached again";
    // Zero silent connections shows that the client really closed the old one and did not just
    // open another beside it.
    EXPECT_EQ(control("status").at("silent"), 0) << "the silent connection is still open";
    EXPECT_EQ(count("mqtt_connected"), 1);
    EXPECT_EQ(count("mqtt_disconnected"), 0);
}

TEST_F(FeedRealtime, ADetachedChannelIsAttachedAgainOnTheSameConnection) {
    restartWithControl();
    StderrCapture capture(dir / "stderr.txt");
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return has(v, "mqtt_connected"); }));
    ASSERT_TRUE(publishUntilDelivered(0)) << "never attached";
    // The service detaches this channel while the connection stays open, so the client has to
    // attach again without a new handshake.
    EXPECT_GE(control("detach quenbrask/TX9").at("connections").as_int64(), 1);
    ASSERT_TRUE(publishUntilDelivered(page.snapshot().size())) << "not attached again";
    // The absence of the reconnect line is what proves that the old connection was used.
    EXPECT_EQ(capture.text().find("Reconnecting"), std::string::npos) << capture.text();
    EXPECT_EQ(count("mqtt_connected"), 1);
}

TEST_F(FeedRealtime, ARefusedPublicationIsLoggedWithoutTheKeyAndLaterOnesGoThrough) {
    restartWithControl();
    auto watcher = presenceWatcher();
    // The service's text names the key; the log line must not.
    EXPECT_EQ(control("nack 1 Publishing refused for demoapp.keyid").at("count"), 1);
    StderrCapture capture(dir / "stderr.txt");
    startFeed();
    ASSERT_TRUE(page.waitFor([](const json::value& v) { return has(v, "mqtt_connected"); }));
    // The first publication (the online flag) is refused; the connection stays and presence goes on.
    ASSERT_TRUE(
        capture.waitFor("The realtime service refused a publication: Publishing refused for [key] "
                        "(code 40160)"))
        << capture.text();
    // The watcher got this from the same feed after the refusal, so one refused publication does
    // not stop the later ones.
    EXPECT_FALSE(watcher->readLine().empty()) << "no presence after the refusal";
    EXPECT_EQ(capture.text().find("demoapp.keyid"), std::string::npos);
    EXPECT_EQ(capture.text().find("Reconnecting"), std::string::npos);
}

TEST_F(FeedRealtime, UntrustedCertificateNeverConnects) {
    feedtest::run("bash " + feedtest::quote((kTools / "test-broker" / "make-cert.sh").string()) + " " +
                  feedtest::quote((dir / "other-ca").string()));
    writeFeedSettings(kKey,
                      dir / "other-ca" / "ca.pem");  // a CA that did not sign the stand-in's certificate
    StderrCapture capture(dir / "stderr.txt");
    startFeed();
    // This is OpenSSL's own wording, so the connection failed on the certificate and not for some
    // other reason.
    ASSERT_TRUE(capture.waitFor("certificate verify failed")) << capture.text();
    // With the worker gone nothing can be added any more, so the check below sees the final state
    // of the page.
    runtime.reset();
    for (const auto& v : page.snapshot()) EXPECT_FALSE(has(v, "mqtt_connected"));
}
