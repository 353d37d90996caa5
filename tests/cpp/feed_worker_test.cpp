// The feed worker's handlers, fed with real encoded payloads through a recording transport and context.
#include "feed/feed_worker.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "feed_test_support.h"
#include "store/comment_store.h"

using namespace farnook;
namespace json = boost::json;

namespace {

// The demo settings and the fixture's codec share this passphrase, so the worker can decrypt what
// the tests encode.
constexpr const char* kPass = "3f1c2a9e-7b4d-4e8a-9c61-0d5b2f7e8a14";
constexpr const char* kEmail = "driller@example.com";

// Stands in for the worker runtime and writes down what the worker sends. No test here runs `ioc`,
// so presence is set off by calling presenceTick() directly and everything happens on the test's
// thread.
struct RecordingContext final : workers::WorkerContext {
    boost::asio::io_context ioc;
    // Both paths are empty unless a test sets them; the empty settings path is what makes a worker
    // without given settings fail to read any.
    std::filesystem::path profileDir, configFile;
    std::vector<json::value> page;
    std::vector<std::pair<std::string, json::value>> bus;
    std::vector<std::string> opened;

    boost::asio::io_context& io() override { return ioc; }
    void postToPage(json::value data) override { page.push_back(std::move(data)); }
    // Errors go into the same list as page messages, so a test that compares the whole page also
    // notices an error it did not expect.
    void reportError(const std::string& text) override { page.push_back(json::object{{"error", text}}); }
    bus::MemberId openEndpoint(const std::string& channel, std::function<void(const json::value&)>) override {
        opened.push_back(channel);
        // A fixed id is enough, as one endpoint is opened and postOnBus() ignores the id.
        return 7;
    }
    void postOnBus(bus::MemberId, const std::string& channel, json::value m) override {
        bus.emplace_back(channel, std::move(m));
    }
    void close() override {}
    const std::filesystem::path& profile() const override { return profileDir; }
    const std::filesystem::path& feedConfig() const override { return configFile; }
};

// Opens no connection: the test plays the broker by setting `up` and calling the stored events
// itself. `up` has to be set before `connected` is called, so that the worker finds both in
// agreement.
struct RecordingTransport final : feed::Transport {
    struct Publication {
        std::string topic, payload;
        bool retained;
    };
    feed::MqttOptions options;
    Events events;
    bool up = false;
    std::vector<std::string> subscriptions;
    std::vector<Publication> publications;

    void start(Events e) override { events = std::move(e); }
    bool isConnected() const override { return up; }
    void subscribe(const std::string& t) override { subscriptions.push_back(t); }
    void publish(const std::string& t, const std::string& p, bool r) override {
        publications.push_back({t, p, r});
    }
};

struct RecordingTable final : feed::CommentTable {
    // The lists belong to the fixture, so what was recorded can be read whatever becomes of the
    // table. Both pointers must be set before the first call.
    std::vector<json::object>* inserted;
    std::vector<std::string>* removed;
    bool insert(const json::object& c) override {
        inserted->push_back(c);
        return true;
    }
    bool remove(const std::string& id) override {
        removed->push_back(id);
        return true;
    }
};

// Sembrin has a port of its own and Eclipse relies on the default of the network table. Drovath is
// left out on purpose: a test needs a known network without an endpoint.
settings::FeedSettings demoSettings() {
    settings::FeedSettings s;
    s.brokerUser = "demo-rig01";
    s.brokerPassword = "demo-only-not-a-secret-25";
    s.passphrase = kPass;
    s.networks["Sembrin"] = {"127.0.0.1", 18884, std::nullopt};
    s.networks["Eclipse"] = {"::1", std::nullopt, std::nullopt};
    return s;
}

// The message a page sends to connect; `type` chooses between MQTT and the realtime service.
json::object connectMessage(const std::string& network, const std::string& type = "MQTT") {
    return {{"action", "connect"},
            {"type", type},
            {"data",
             {{"email_address", kEmail},
              {"tx_id", "TX9"},
              {"tx_network", network},
              {"unique_client_identifier", "client-42"}}}};
}

// Runs a FeedWorker between a recording context, transport and comment table. A test calls make(),
// then connect(), then receive(), and compares what was recorded.
struct FeedWorkerFixture : ::testing::Test {
    RecordingContext context;
    // Owned by the worker and only borrowed here; null until the worker has asked for a transport,
    // and no longer valid once that worker is replaced.
    RecordingTransport* transport = nullptr;
    int transportsMade = 0;
    std::vector<json::object> inserted;
    std::vector<std::string> removed;
    std::unique_ptr<feed::FeedWorker> worker;
    feed::PayloadCodec codec{kPass};

    void make(std::optional<settings::FeedSettings> s = demoSettings()) {
        // Both factories are replaced, so the worker's own logic runs without a network or a
        // database. Given no settings, it turns to the context's settings file instead.
        worker = std::make_unique<feed::FeedWorker>(
            std::move(s),
            [this](workers::WorkerContext&, feed::MqttOptions o) -> std::unique_ptr<feed::Transport> {
                auto t = std::make_unique<RecordingTransport>();
                t->options = std::move(o);
                transport = t.get();
                ++transportsMade;
                return t;
            },
            [this](workers::WorkerContext&) -> std::unique_ptr<feed::CommentTable> {
                auto t = std::make_unique<RecordingTable>();
                t->inserted = &inserted;
                t->removed = &removed;
                return t;
            });
        worker->start(context);
    }
    void connect(const std::string& network = "Sembrin") {
        worker->message(context, connectMessage(network));
        // A failed ASSERT leaves only this helper, but it keeps the lines below from using a null
        // pointer.
        ASSERT_NE(transport, nullptr);
        transport->up = true;
        transport->events.connected();
        // Drops the connected status, so that tests see only what they cause themselves. The
        // publications made on connecting stay in the transport's list.
        context.page.clear();
    }
    void receive(const std::string& suffix, const std::string& messageText) {
        // The payload is encoded as a rig would send it, so decryption and unpacking are part of
        // each test.
        worker->receive("korvane/TX9/" + suffix, codec.encode(messageText));
    }
};

}  // namespace

TEST(FeedNetworks, UrisFromTheTableAndTheSettings) {
    struct Case {
        const char* network;
        settings::BrokerEndpoint endpoint;
        const char* uri;
    };
    // The first five rows take port and path from the network table; the last two show the
    // settings winning over it. Pelmar's port is replaced while its path /mqtt stays, and its IPv6
    // address gets the brackets a URL needs. Mosquitto ends in "/" and the Vantore rows in
    // nothing, so a path may also be empty.
    const Case cases[] = {
        {"Sembrin", {"a.example", std::nullopt, std::nullopt}, "wss://a.example:8884/mqtt"},
        {"Eclipse", {"b.example", std::nullopt, std::nullopt}, "wss://b.example:443/mqtt"},
        {"Mosquitto", {"c.example", std::nullopt, std::nullopt}, "wss://c.example:8081/"},
        {"Vantore #1", {"d.example", std::nullopt, std::nullopt}, "wss://d.example:8081"},
        {"Vantore #2", {"e.example", std::nullopt, std::nullopt}, "wss://e.example:8883"},
        {"Kelstraven", {"127.0.0.1", 18884, "/ws"}, "wss://127.0.0.1:18884/ws"},
        {"Pelmar", {"::1", 9000, std::nullopt}, "wss://[::1]:9000/mqtt"},
    };
    for (const auto& c : cases) {
        const auto* n = feed::findNetwork(c.network);
        ASSERT_NE(n, nullptr) << c.network;
        EXPECT_EQ(feed::brokerUri(*n, c.endpoint), c.uri);
    }
    EXPECT_EQ(feed::findNetwork("sembrin"), nullptr);  // names compare exactly
    // `login` tells whether the broker's user name and password are sent; for a public broker they
    // are not.
    EXPECT_TRUE(feed::findNetwork("Drovath")->login);
    EXPECT_FALSE(feed::findNetwork("Mosquitto")->login);
}

TEST_F(FeedWorkerFixture, ConnectAnnouncesSubscribesInOrderAndLogsIn) {
    make();
    // The bus endpoint is opened when the worker starts, before any connect message.
    EXPECT_EQ(context.opened, std::vector<std::string>{"comments"});
    // Sent directly and not through connect(), which would clear the page and hide the connected
    // status.
    worker->message(context, connectMessage("Sembrin"));
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->options.uri, "wss://127.0.0.1:18884/mqtt");
    EXPECT_EQ(transport->options.username, "demo-rig01");
    EXPECT_EQ(transport->options.password, "demo-only-not-a-secret-25");
    const std::string id = transport->options.clientId;
    // rfind from position 0 is a test for the beginning: the client id is the e-mail followed by 4
    // to 6 lower-case letters or digits. A broker drops an older session that has the same id, so
    // two windows of one user need different ones.
    ASSERT_EQ(id.rfind(kEmail, 0), 0u);
    const std::string suffix = id.substr(std::strlen(kEmail));
    EXPECT_GE(suffix.size(), 4u);
    EXPECT_LE(suffix.size(), 6u);
    EXPECT_EQ(suffix.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    EXPECT_EQ(transport->options.keepAliveSeconds, 1000);
    EXPECT_EQ(transport->options.connectTimeoutSeconds, 30);
    EXPECT_EQ(transport->options.retryPeriod, std::chrono::milliseconds(3000));
    EXPECT_EQ(worker->state().email, kEmail);
    EXPECT_EQ(worker->state().clientIdentifier, "client-42");

    const std::vector<std::string> order = {"korvane/TX9/welldata",
                                            "korvane/TX9/users/messages/driller@example.com",
                                            "korvane/TX9/comment/add",
                                            "korvane/TX9/comment/delete",
                                            "korvane/TX9/users/remote/disconnectall",
                                            "korvane/TX9/users/remote/disconnect/driller@example.com",
                                            "korvane/TX9/users/remote/allowedusers",
                                            "korvane/TX9/logger/status",
                                            "korvane/TX9/config"};
    // Both rounds expect the same, since a reconnect must announce and subscribe again in full.
    for (int round = 1; round <= 2; ++round) {  // the first connect and a reconnect
        SCOPED_TRACE(round);
        transport->subscriptions.clear();
        transport->publications.clear();
        context.page.clear();
        transport->up = true;
        transport->events.connected();
        EXPECT_TRUE(worker->state().connected);
        ASSERT_EQ(transport->publications.size(), 2u);
        EXPECT_EQ(transport->publications[0].topic, "korvane/online/TX9/driller@example.com");
        // The payload is a JSON text, so the quotes are part of it: six characters, not four.
        EXPECT_EQ(transport->publications[0].payload, "\"true\"");
        EXPECT_TRUE(transport->publications[0].retained);
        EXPECT_EQ(transport->publications[1].topic, "korvane/TX9/welldata");
        // In MQTT an empty retained message deletes the one the broker has kept, so old well data
        // is not delivered to the new subscription.
        EXPECT_EQ(transport->publications[1].payload, "");
        EXPECT_TRUE(transport->publications[1].retained);
        EXPECT_EQ(context.page, (std::vector<json::value>{json::object{{"mqtt_connected", true}}}));
        // The whole list is compared, so a missing, doubled or moved subscription fails the test.
        EXPECT_EQ(transport->subscriptions, order);
        transport->up = false;
        transport->events.offline();
        EXPECT_FALSE(worker->state().connected);
        EXPECT_EQ(context.page.back(), json::value(json::object{{"mqtt_disconnected", true}}));
    }
}

TEST_F(FeedWorkerFixture, NoConnectionWithoutEndpointSettingsOrKnownNetwork) {
    make(std::nullopt);  // the settings file (an empty path) cannot be read
    worker->message(context, connectMessage("Sembrin"));
    EXPECT_EQ(transportsMade, 0);

    // A new worker with settings, so from here on a missing transport has to do with the network
    // or the type and not with the file.
    make();
    for (const char* network : {"Nowhere", "Drovath" /* known, no endpoint in the settings */}) {
        worker->message(context, connectMessage(network));
        EXPECT_EQ(transportsMade, 0) << network;
    }
    // The type Ably does not use the MQTT factory, and the demo settings hold no realtime key. The
    // choice is still kept in the state.
    worker->message(context, connectMessage("Sembrin", "Ably"));
    EXPECT_EQ(transportsMade, 0);
    EXPECT_EQ(worker->state().transport, "Ably");
    // The page was not cleared since the start, so none of the refusals above told it anything.
    EXPECT_TRUE(context.page.empty());

    worker->message(context, connectMessage("Eclipse"));  // a public broker: no login is sent
    // The refused attempts left the worker usable: the same one connects as soon as a network
    // fits.
    ASSERT_EQ(transportsMade, 1);
    EXPECT_EQ(transport->options.uri, "wss://[::1]:443/mqtt");
    EXPECT_FALSE(transport->options.username);
    EXPECT_FALSE(transport->options.password);
}

TEST_F(FeedWorkerFixture, DataMessagesReachThePageAsText) {
    make();
    connect();
    const std::string envelope = R"({"action":"well_data","data":{"well_id":"W1","measured_depth":"100.5"}})";
    receive("welldata", envelope);
    // The decrypted JSON is an object here and not a text, and the page gets what JavaScript makes
    // of an object turned into a string.
    worker->receive("korvane/TX9/welldata", codec.encodePlaintext(R"({"action":"well_data"})"));
    worker->receive("korvane/TX9/welldata", codec.encodePlaintext("\"\""));  // empty: dropped
    worker->receive("korvane/TX9/welldata", "");                             // the cleared retained message
    worker->receive("korvane/TX9/welldata", "garbage");
    // A payload encrypted with another passphrase is dropped without an error, just like the
    // garbage before it.
    worker->receive("korvane/TX9/welldata", feed::PayloadCodec("other-pass").encode(envelope));
    // Two of the six messages arrive, in order. Over MQTT no account notice comes before the data,
    // unlike on the realtime path.
    EXPECT_EQ(context.page,
              (std::vector<json::value>{json::string(envelope), json::string("[object Object]")}));
}

TEST_F(FeedWorkerFixture, AllowedUsersListDecidesBlocking) {
    make();
    connect();
    const json::object blockedNotice{
        {"type", "account_is_blocked"},
        {"title", "You have been blocked!!!"},
        {"body",
         "You have been blocked from receiving data from the rig. Please make sure you're not sharing your "
         "credentials with anyone. Contact the Rig for support."}};
    struct Case {
        const char* name;
        std::string list;
        bool blocked, access;
        std::vector<json::value> posted;
    };
    // The cases run in order on one worker, so each starts from the state the last one left. That
    // is why `access` is still true in the fourth: "admitted again" had set it, and a list without
    // the user only sets `blocked`. The capital letters there show that e-mails are compared
    // exactly.
    const std::vector<Case> cases = {
        {"admitted",
         R"({"data":[{"email":"x@y","is_blocked":true},{"email":"driller@example.com","is_blocked":false}]})",
         false,
         true,
         {json::object{{"is_blocked", false}}}},
        {"blocked",
         R"({"data":[{"email":"driller@example.com","is_blocked":true}]})",
         true,
         false,
         {json::object{{"is_blocked", true}}, blockedNotice}},
        {"admitted again",
         R"({"data":[{"email":"driller@example.com","is_blocked":false}]})",
         false,
         true,
         {json::object{{"is_blocked", false}}}},
        {"missing: blocked, nothing posted",
         R"({"data":[{"email":"DRILLER@example.com","is_blocked":false}]})",
         true,
         true,
         {}},
        {"entries without a text e-mail",
         R"({"data":[{"is_blocked":false},{"email":null},7,"x"]})",
         true,
         true,
         {}},
        {"not a list: nothing changes", R"({"data":{"email":"driller@example.com"}})", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context.page.clear();
        receive("users/remote/allowedusers", c.list);
        EXPECT_EQ(worker->state().blocked, c.blocked);
        EXPECT_EQ(worker->state().access, c.access);
        // For a blocked user the flag comes first and the notice second; a user missing from the
        // list is blocked without a word.
        EXPECT_EQ(context.page, c.posted);
    }

    // Blocked: data messages are dropped with the account notice, and no presence is sent.
    context.page.clear();
    // Removes what connecting had published, so that any entry left after the tick would have to
    // be presence.
    transport->publications.clear();
    receive("welldata", R"({"action":"well_data"})");
    EXPECT_EQ(context.page,
              std::vector<json::value>{json::object({{"type", "account"}, {"is_blocked", true}})});
    worker->presenceTick();
    EXPECT_TRUE(transport->publications.empty());

    // Lifts the block first. The command that follows can then be seen to take the access away
    // without marking the user as blocked.
    receive("users/remote/allowedusers", R"({"data":[{"email":"driller@example.com","is_blocked":false}]})");
    receive("users/remote/disconnectall", R"({"action":"disconnect"})");
    EXPECT_FALSE(worker->state().access);
    EXPECT_FALSE(worker->state().blocked);
}

TEST_F(FeedWorkerFixture, PresenceOnlyWhileConnectedAndNotBlocked) {
    make();
    // Must not fail when no transport exists yet.
    worker->presenceTick();  // no client yet: nothing to send
    worker->message(context, connectMessage("Sembrin"));
    worker->presenceTick();  // client, not connected
    EXPECT_TRUE(transport->publications.empty());
    transport->up = true;
    transport->events.connected();
    // Removes the online flag and the cleared well data sent on connecting, so one entry remains
    // to be checked.
    transport->publications.clear();
    worker->presenceTick();
    ASSERT_EQ(transport->publications.size(), 1u);
    EXPECT_EQ(transport->publications[0].topic, "korvane/TX9/users/connected/user");
    // Presence is only true for the moment; a retained one would be handed to later subscribers
    // after the user had gone.
    EXPECT_FALSE(transport->publications[0].retained);
    EXPECT_EQ(json::parse(transport->publications[0].payload),
              json::parse(R"({"action":"me_connected","data":{"email_address":"driller@example.com",)"
                          R"("client_unique_identifier":"client-42"}})"));
}

TEST_F(FeedWorkerFixture, CommentsGoToTheBusAndTheTable) {
    make();
    connect();
    const std::string added = R"({"action":"annotation_added","data":{"_id":"c-1","well_id":"W1","comment":42,
        "time":"2026-03-01T10:00:00Z","measured_depth":1234.5,"bgcolor":"#ffcc00",
        "chartThreeSelectOneSelected":"methane_1","chartThreeSelectSixSelected":null}})";
    receive("comment/add", added);
    // The message goes out on the bus as it came, while the table gets a row of its own form.
    ASSERT_EQ(context.bus.size(), 1u);
    EXPECT_EQ(context.bus[0].first, "comments");
    EXPECT_EQ(context.bus[0].second, json::value(json::parse(added).as_object()));
    ASSERT_EQ(inserted.size(), 1u);
    // `_id` also becomes `id`, the number 42 turns into a text, the time gains milliseconds and
    // measured_depth is stored as comment_depth. A missing text colour becomes black, and a chart
    // choice that is missing or null becomes an empty text.
    const json::object expected{{"id", "c-1"},
                                {"_id", "c-1"},
                                {"well_id", "W1"},
                                {"comment", "42"},
                                {"time", "2026-03-01T10:00:00.000Z"},
                                {"comment_depth", 1234.5},
                                {"bgcolor", "#ffcc00"},
                                {"textcolor", "black"},
                                {"chartThreeSelectOneSelected", "methane_1"},
                                {"chartThreeSelectTwoSelected", ""},
                                {"chartThreeSelectThreeSelected", ""},
                                {"chartThreeSelectFourSelected", ""},
                                {"chartThreeSelectFiveSelected", ""},
                                {"chartThreeSelectSixSelected", ""}};
    EXPECT_EQ(inserted[0], expected);

    receive("comment/add", R"({"action":"something_else","data":{"_id":"c-2"}})");  // announced, not stored
    EXPECT_EQ(context.bus.size(), 2u);
    EXPECT_EQ(inserted.size(), 1u);

    receive("comment/delete", R"({"action":"annotation_deleted","data":"c-1"})");
    // Another action on the delete topic is ignored altogether: c-9 is neither removed nor
    // announced.
    receive("comment/delete", R"({"action":"other","data":"c-9"})");
    EXPECT_EQ(removed, std::vector<std::string>{"c-1"});
    // Two additions and one deletion. Unlike on the add topic, only the right action is announced
    // for a deletion.
    ASSERT_EQ(context.bus.size(), 3u);
    EXPECT_EQ(context.bus[2].second,
              json::value(json::object{{"data", "c-1"}, {"action", "annotation_deleted"}}));

    receive("config", R"({"data":{"units":"Metric","aliases":{}}})");
    receive("logger/status", R"({"status":"ok"})");
    receive("users/messages/driller@example.com", R"({"text":"hello"})");
    // Text that is not JSON is dropped: the bus gets nothing to parse and the page no error.
    receive("comment/add", "not json");
    const json::value config = json::parse(R"({"type":"config","data":{"units":"Metric","aliases":{}}})");
    // Of these four only the configuration reaches the page, with its type added.
    EXPECT_EQ(context.page, std::vector<json::value>{config});
}

TEST(FeedComments, StoredInThePlaybackDatabaseAndRemoved) {
    const auto profile = feedtest::makeTempDir("farnook-feed-comments");
    RecordingContext context;
    context.profileDir = profile;
    feed::PayloadCodec codec(kPass);
    {
        auto s = demoSettings();
        feed::FeedWorker worker(
            s,
            [](workers::WorkerContext&, feed::MqttOptions) { return std::make_unique<RecordingTransport>(); },
            [](workers::WorkerContext& c) -> std::unique_ptr<feed::CommentTable> {
                // Passes the worker's calls on to the real store, so this test covers the way from
                // the encoded message to the database row.
                struct Real final : feed::CommentTable {
                    store::CommentStore store;
                    explicit Real(const std::filesystem::path& p) : store(p) {}
                    bool insert(const json::object& o) override { return store.insert(o); }
                    bool remove(const std::string& id) override { return store.remove(id); }
                };
                return std::make_unique<Real>(c.profile());
            });
        worker.start(context);
        worker.message(context, connectMessage("Sembrin"));
        // The repeated id must not replace the first row or add a second one.
        for (const char* id : {"c-1", "c-2", "c-1" /* already stored: refused */}) {
            worker.receive("korvane/TX9/comment/add",
                           codec.encode(std::string(R"({"action":"annotation_added","data":{"_id":")") + id +
                                        R"(","well_id":"W1","comment":"text )" + id +
                                        R"(","time":1767261600000,"bgcolor":"red"}})"));
        }
        worker.receive("korvane/TX9/comment/delete",
                       codec.encode(R"({"action":"annotation_deleted","data":"c-2"})"));
    }
    // Opened after the worker and its own store are gone, so the rows are read back from the
    // profile folder and not from memory.
    store::CommentStore store(profile);
    const auto rows = store.forWell("W1");
    // Of c-1 and c-2 only c-1 is left: the doubled one was refused and c-2 was deleted.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("id"), "c-1");
    EXPECT_EQ(rows[0].at("comment"), "text c-1");
    // The time was sent as 1767261600000 milliseconds since 1970 and is stored as ISO text in UTC.
    EXPECT_EQ(rows[0].at("time"), "2026-01-01T10:00:00.000Z");
    EXPECT_EQ(rows[0].at("textcolor"), "black");
    std::filesystem::remove_all(profile);
}
