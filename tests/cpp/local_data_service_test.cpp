// The local data service client and the download workers against the loopback stand-in
// (tools/local-data-service) over real HTTPS, storing into real SQLite files of a temp profile.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/json.hpp>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <set>

#include "bus/bus_hub.h"
#include "child_process.h"
#include "common/http_client.h"
#include "common/js_date.h"
#include "history/local_data_client.h"
#include "history/local_data_workers.h"
#include "store/comment_store.h"
#include "store/record_stores.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "workers/worker.h"
#include "workers/worker_runtime.h"

using namespace farnook;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

const fs::path kTools = fs::path(FARNOOK_SOURCE_DIR) / "tools";

// Every stand-in runs from the tools folder.
struct Child : testsupport::Child {
    explicit Child(std::vector<std::string> argv) : testsupport::Child(std::move(argv), kTools) {}
};
constexpr const char* kWell = "65f0c0ffee0000000000abcd";
// A connection text with every character that must not reach the query unencoded.
constexpr const char* kMongo =
    "mongodb+srv://rig:p@ss&w=rd#1@127.0.0.1:27017/farnook?retryWrites=true&w=majority";

struct Service {
    std::unique_ptr<Child> child;
    history::LocalDataPorts ports;
};

Service startService(const fs::path& history, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{"node",           "local-data-service/service.mjs",
                                  "--port",         "0",
                                  "--history-file", history.string(),
                                  "--mongo",        kMongo};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Service s{std::make_unique<Child>(argv), {}};
    auto line = s.child->readLine();
    auto ready = json::parse(line).as_object();
    s.ports.data = static_cast<unsigned short>(ready.at("data_port").to_number<int>());
    s.ports.proxy = static_cast<unsigned short>(ready.at("proxy_port").to_number<int>());
    return s;
}

// Runs one client call to its end on a loop of its own.
template <class T>
T await(boost::asio::awaitable<T> call) {
    boost::asio::io_context io;
    std::optional<T> result;
    std::exception_ptr failure;
    boost::asio::co_spawn(io, std::move(call), [&](std::exception_ptr e, T v) {
        failure = e;
        if (!e) result = std::move(v);
    });
    io.run();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

struct Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<json::object> items;
    void push(json::object v) {
        std::lock_guard lock(mutex);
        items.push_back(std::move(v));
        changed.notify_all();
    }
    // Waits (a generous guard, not a timing assertion) until `pred` holds for an item.
    bool waitFor(const std::function<bool(const json::object&)>& pred) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60),
                                [&] { return std::any_of(items.begin(), items.end(), pred); });
    }
    std::vector<json::object> snapshot() {
        std::lock_guard lock(mutex);
        return items;
    }
};

bool isEvent(const json::object& o, const char* event) { return o.at("event") == event; }

class LocalDataService : public testing_support::ProfileFixture {
protected:
    static inline fs::path dir_;
    static inline fs::path history_;
    static inline std::vector<std::string> timestamps_;  // of the history file, sorted

    // Made once per run (the simulator takes a while) and removed when the run ends.
    static void SetUpTestSuite() {
        if (!timestamps_.empty()) return;
        dir_ = testing_support::freshProfile();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(dir_, ec);
        });
        history_ = dir_ / "history.jsonl";
        // An hour of records, one a second, ending now.
        std::string cmd = "cd '" + kTools.string() +
                          "' && node rig-simulator/simulator.mjs --offline --quiet --count 3600 --well-id " +
                          kWell + " --history-file '" + history_.string() + "' > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(history_);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) timestamps_.emplace_back(json::parse(line).at("timestamp").as_string());
        std::sort(timestamps_.begin(), timestamps_.end());
    }

    bus::BusHub hub;
    Inbox bus, page;
    std::unique_ptr<workers::WorkerRuntime> runtime;

    void SetUp() override {
        for (const char* channel : {"download_playback", "comments"})
            hub.join("dashboard", channel, [this](const std::string& ch, const json::value& m) {
                bus.push({{"channel", ch}, {"data", m}});
            });
        runtime = std::make_unique<workers::WorkerRuntime>(
            hub, workers::RuntimePaths{profile, {}},
            [this](const std::string&, const std::string& event, json::value p) {
                page.push({{"event", event}, {"payload", std::move(p)}});
            });
    }
    void TearDown() override {
        runtime.reset();
        ProfileFixture::TearDown();
    }

    // Starts a worker of the kind with the service's ports and no pauses, and sends it the job.
    template <class W>
    workers::WorkerId run(const history::LocalDataPorts& ports, long duration, const char* well = kWell,
                          history::DownloadOptions options = {}) {
        options.ports = ports;
        options.pause = options.closeDelay = std::chrono::milliseconds(0);
        workers::registerWorkerKind("test_download", [options] { return std::make_unique<W>(options); });
        std::string error;
        auto id = runtime->start("dashboard", "test_download", error);
        EXPECT_NE(id, 0u) << error;
        runtime->post("dashboard", id,
                      json::object{{"data", json::object{{"wellid", well},
                                                         {"mongo", history::encodeComponent(kMongo)},
                                                         {"duration", duration}}}});
        return id;
    }

    std::vector<json::object> onChannel(const char* channel) {
        std::vector<json::object> out;
        for (auto& item : bus.snapshot())
            if (item.at("channel") == channel) out.push_back(item.at("data").as_object());
        return out;
    }

    void clearInboxes() {
        for (Inbox* inbox : {&page, &bus}) {
            std::lock_guard lock(inbox->mutex);
            inbox->items.clear();
        }
    }

    // The end message the walk sent the page, or null.
    json::value endMessage() {
        for (auto& o : page.snapshot())
            if (isEvent(o, "worker.message") && o.at("payload").at("data").as_object().contains("completed"))
                return o.at("payload").at("data");
        return nullptr;
    }
};

// Insert 10 records into the first window and it is still fetched; 11 and it is taken as local. The first
// window is counted before anything is downloaded; a later one would also count a downloaded record that
// sits on the bound it shares with the window before (windows are closed at both ends).
class HistoryWalk : public LocalDataService, public ::testing::WithParamInterface<int> {};

TEST_P(HistoryWalk, WalksBackWindowByWindowStoringWhatTheServiceHolds) {
    const int localRecords = GetParam();
    const bool firstFetched = localRecords <= 10;
    auto service = startService(history_);
    const double before = js::now();
    {
        std::vector<json::object> local;
        for (int i = 0; i < localRecords; ++i)
            local.push_back(json::object{{"well_id", kWell},
                                         {"timestamp", js::toIsoString(before - 5 * 60000.0 + i * 1000)},
                                         {"local", true}});
        store::PlaybackStore(profile).insertOrReplace(local);
    }

    const long duration = 3;
    auto id = run<history::HistoryDownloadWorker>(service.ports, duration);
    ASSERT_TRUE(page.waitFor([](auto& o) { return isEvent(o, "worker.closed"); }));

    // Progress at the start of each of the D + 2 windows, then self_close.
    auto posts = onChannel("download_playback");
    ASSERT_EQ(posts.size(), 6u);
    for (long step = 0; step <= 4; ++step) {
        const auto& p = posts[static_cast<std::size_t>(step)];
        SCOPED_TRACE(step);
        EXPECT_EQ(p.at("action"), "download_progress");
        EXPECT_EQ(p.at("fetch_count"), step);
        EXPECT_EQ(p.at("max_fetch_count"), duration);
        EXPECT_DOUBLE_EQ(p.at("percentage_completed").to_number<double>(), step * 100.0 / duration);
        EXPECT_EQ(p.at("call_api_server"), step != 0 || firstFetched);
    }
    EXPECT_EQ(posts[5], (json::object{{"action", "self_close"}}));
    auto events = page.snapshot();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](auto& o) {
        return isEvent(o, "worker.message") &&
               o.at("payload").at("data") == json::object{{"completed", "true"}, {"with_error", false}};
    }));

    // The service saw contiguous ten-minute windows walking back, each request in the agreed form.
    Service probe{nullptr, service.ports};
    auto seen = await(history::LocalDataClient(probe.ports).getData("/_requests")).as_array();
    std::vector<std::pair<double, double>> windows;
    for (auto& r : seen) {
        const auto& o = r.as_object();
        EXPECT_EQ(o.at("path"), "/getmoredata");
        EXPECT_EQ(o.at("params"), json::parse(R"(["min","max","mongo","fetchcount","wellid","reqp"])"));
        EXPECT_EQ(o.at("mongo_quoted"), true);
        EXPECT_EQ(o.at("reqp_count"), 219);
        EXPECT_EQ(o.at("wellid"), kWell);
        EXPECT_EQ(o.at("fetchcount").as_string(), std::to_string(windows.size() + !firstFetched));
        windows.emplace_back(std::stod(std::string(o.at("min").as_string())),
                             std::stod(std::string(o.at("max").as_string())));
    }
    ASSERT_EQ(windows.size(), firstFetched ? 5u : 4u);
    const double start = windows[0].second + (firstFetched ? 0 : 600000.0);
    EXPECT_GE(start, before);
    std::vector<std::pair<double, double>> all;
    for (int k = 0; k < 5; ++k) all.emplace_back(start - (k + 1) * 600000.0, start - k * 600000.0);
    for (std::size_t i = 0, k = firstFetched ? 0 : 1; k < 5; ++k) EXPECT_EQ(windows[i++], all[k]);

    // Every record the service holds in a fetched window is stored, with the requested fields only.
    auto fetchedHolds = [&](const std::string& t) {
        for (const auto& [min, max] : windows)
            if (t >= js::toIsoString(min) && t <= js::toIsoString(max)) return true;
        return false;
    };
    store::PlaybackStore playback(profile);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        auto stored = playback.range({all[k].first, all[k].second, json::value(kWell)});
        std::set<std::string> got, expected;
        std::size_t local = 0;
        for (auto& r : stored) {
            if (r.contains("local")) {
                ++local;
                continue;
            }
            got.emplace(r.at("timestamp").as_string());
            EXPECT_TRUE(r.contains("hook_load"));
            EXPECT_FALSE(r.contains("sliding_flag"));
        }
        // A skipped window still shows a record that a fetched neighbour stored on their shared bound.
        for (auto& t : timestamps_)
            if (t >= js::toIsoString(all[k].first) && t <= js::toIsoString(all[k].second) && fetchedHolds(t))
                expected.insert(t);
        EXPECT_EQ(got, expected);
        EXPECT_FALSE((k != 0 || firstFetched) && expected.empty())
            << "the history file should fill every window";
        EXPECT_EQ(local, k == 0 ? static_cast<std::size_t>(localRecords) : 0u);
    }
    (void)id;
}

INSTANTIATE_TEST_SUITE_P(LocalRecords, HistoryWalk, ::testing::Values(10, 11));

// How a walk ends: D = 0 visits two windows; empty answers (`result` false) end it with an error, at once
// when their count reaches D.
TEST_F(LocalDataService, WalkEndsAfterAtMostTwoMoreWindowsThanTheDuration) {
    struct Case {
        const char* well;
        long duration;
        std::size_t windows;
        bool withError;
    };
    auto service = startService(history_);
    for (const Case& c : {Case{kWell, 0, 2, false}, Case{"no-such-well", 0, 1, true},
                          Case{"no-such-well", 2, 2, true}, Case{"no-such-well", 3, 3, true}}) {
        SCOPED_TRACE(std::string(c.well) + " D=" + std::to_string(c.duration));
        for (Inbox* inbox : {&page, &bus}) {
            std::lock_guard lock(inbox->mutex);
            inbox->items.clear();
        }
        run<history::HistoryDownloadWorker>(service.ports, c.duration, c.well);
        ASSERT_TRUE(page.waitFor([](auto& o) { return isEvent(o, "worker.closed"); }));
        auto posts = onChannel("download_playback");
        ASSERT_EQ(posts.size(), c.windows + 1);
        for (std::size_t i = 0; i < c.windows; ++i) {
            EXPECT_EQ(posts[i].at("fetch_count"), i);
            EXPECT_EQ(posts[i].at("call_api_server"), true);
        }
        EXPECT_EQ(posts.back().at("action"), "self_close");
        auto events = page.snapshot();
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](auto& o) {
            return isEvent(o, "worker.message") &&
                   o.at("payload").at("data") ==
                       json::object{{"completed", "true"}, {"with_error", c.withError}};
        }));
    }
}

// A service answering with a failure status, or none at all: each window is asked again, the walk still
// visits every window and ends as usual with an error, stores nothing, and never stops on the first
// failure (the page ends a worker that reports one).
TEST_F(LocalDataService, AFailingServiceIsAskedAgainAndTheWalkGoesOnToItsEnd) {
    auto failing = startService(history_, {"--fail-status", "500"});
    history::LocalDataPorts unreachable = failing.ports;
    {
        auto gone = startService(history_);
        unreachable = gone.ports;
    }  // ended: nothing listens there now
    history::DownloadOptions options;
    options.retries = 2;
    options.retryDelay = std::chrono::milliseconds(1);
    for (auto ports : {failing.ports, unreachable}) {
        SCOPED_TRACE(ports.data);
        clearInboxes();
        run<history::HistoryDownloadWorker>(ports, 1, kWell, options);
        ASSERT_TRUE(page.waitFor([](auto& o) { return isEvent(o, "worker.closed"); }));
        auto events = page.snapshot();
        EXPECT_TRUE(
            std::none_of(events.begin(), events.end(), [](auto& o) { return isEvent(o, "worker.error"); }));
        EXPECT_EQ(endMessage(), (json::object{{"completed", "true"}, {"with_error", true}}));
        auto posts = onChannel("download_playback");
        // A failed window ends the walk as an empty one does: after D + 1 windows.
        ASSERT_EQ(posts.size(), 3u) << "two windows, then self_close";
        EXPECT_EQ(posts.back().at("action"), "self_close");
        EXPECT_TRUE(store::PlaybackStore(profile).range({0, js::now(), json::value(kWell)}).empty());
    }
    auto seen = await(history::LocalDataClient(failing.ports).getData("/_requests")).as_array();
    ASSERT_EQ(seen.size(), 6u) << "each of the two windows asked three times";
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].at("fetchcount"), seen[i - i % 3].at("fetchcount")) << i;
}

// A window that fails once, an answer that never comes, and one that trickles in for longer than the
// inactivity limit but never pauses that long: each walk stores every window, without an error.
TEST_F(LocalDataService, SlowAndFailedWindowsAreStoredInTheEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> serviceArgs;
        std::size_t requests;  // of the two windows
    };
    const Case cases[] = {
        {"a failure status first", {"--fail-first", "2"}, 4},
        {"no answer first", {"--silent-first", "1"}, 3},
        {"a slow answer", {"--drip-ms", "400"}, 2},
    };
    history::DownloadOptions options;
    options.inactivity = std::chrono::seconds(5);  // each dripped answer takes 6 s
    options.retryDelay = std::chrono::milliseconds(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = startService(history_, c.serviceArgs);
        clearInboxes();
        std::error_code ec;
        fs::remove_all(profile / "db", ec);
        run<history::HistoryDownloadWorker>(service.ports, 0, kWell, options);
        ASSERT_TRUE(page.waitFor([](auto& o) { return isEvent(o, "worker.closed"); }));
        EXPECT_EQ(endMessage(), (json::object{{"completed", "true"}, {"with_error", false}}));
        auto seen = await(history::LocalDataClient(service.ports).getData("/_requests")).as_array();
        // More only when a loaded machine made an answer wait past the limit.
        EXPECT_GE(seen.size(), c.requests);
        // Every record the service holds in the two windows asked for is stored.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (auto& r : seen) {
            lo = std::min(lo, std::stod(std::string(r.at("min").as_string())));
            hi = std::max(hi, std::stod(std::string(r.at("max").as_string())));
        }
        std::set<std::string> expected, got;
        for (auto& t : timestamps_)
            if (t >= js::toIsoString(lo) && t <= js::toIsoString(hi)) expected.insert(t);
        for (auto& r : store::PlaybackStore(profile).range({lo, hi, json::value(kWell)}))
            got.emplace(r.at("timestamp").as_string());
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(LocalDataService, CommentDownloadStoresTheWellsCommentsAndAsksForARefresh) {
    auto service = startService(history_);
    run<history::CommentDownloadWorker>(service.ports, 0);
    ASSERT_TRUE(page.waitFor([](auto& o) { return isEvent(o, "worker.closed"); }));
    auto comments = store::CommentStore(profile).forWell(json::value(kWell));
    EXPECT_EQ(comments.size(), 6u);  // one per 600 records
    for (auto& c : comments) EXPECT_EQ(c.at("well_id"), kWell);
    EXPECT_EQ(onChannel("comments"),
              (std::vector<json::object>{{{"action", "refresh_comments"}, {"data", ""}}}));
}

TEST_F(LocalDataService, RangeWorkerStoresTheCloudRangeAndStays) {
    auto service = startService(history_);
    auto id = run<history::RangeWorker>(service.ports, 0);
    store::Database db(profile, "database_range");
    std::string stored;
    // The worker stays until its window closes, so watch the table rather than an end.
    for (int i = 0; i < 600 && stored.empty(); ++i) {
        try {
            auto s = db.prepare("SELECT record FROM db_range");
            if (s.step()) stored = std::string(s.text(0));
        } catch (const std::exception&) {
        }
        if (stored.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(stored.empty());
    auto range = json::parse(stored).as_object();
    EXPECT_EQ(range.at("id"), kWell);
    EXPECT_EQ(range.at("wellid"), kWell);
    EXPECT_EQ(range.at("first_doc_date").as_string(), timestamps_.front());
    EXPECT_EQ(range.at("last_doc_date").as_string(), timestamps_.back());
    EXPECT_EQ(runtime->running(), 1u);
    runtime->terminate("dashboard", id);
}

TEST_F(LocalDataService, ProxyTargetIsSetOnlyForAnIpv4Address) {
    auto service = startService(history_);
    history::LocalDataClient client(service.ports);
    EXPECT_TRUE(await(client.setProxyTargetIp("192.168.10.20")));
    for (const char* bad : {"192.168.10", "192.168.10.256", "1.2.3.4/../getcomments", "1.2.3.4&x=1", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(await(client.setProxyTargetIp(bad)));
        EXPECT_THROW(history::proxyTarget(bad), std::invalid_argument);
    }
}

// The relaxed certificate check holds for 127.0.0.1 only: the same self-signed certificate, served under
// 127.0.0.2 (also loopback), is refused at the handshake.
TEST_F(LocalDataService, SelfSignedCertificateIsAcceptedOnlyOn127001) {
    const auto cert = profile / "cert.pem", key = profile / "key.pem";
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' 2> /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<std::string> pair{"--cert", cert.string(), "--key", key.string()};
    auto onFirst = startService(history_, pair);
    auto elsewhere = pair;
    elsewhere.insert(elsewhere.end(), {"--host", "127.0.0.2"});
    auto onSecond = startService(history_, elsewhere);
    const auto target = history::dbRangeTarget(history::encodeComponent(kMongo), json::value(kWell));

    // The client itself (which always goes to 127.0.0.1) gets its answer.
    auto range = await(history::LocalDataClient(onFirst.ports).getData(target));
    EXPECT_EQ(range.at("result"), json::value(true));

    auto exchange = [&](const char* host, unsigned short port) {
        http::Exchange e{host, std::to_string(port), true, {}, std::chrono::seconds(30)};
        e.request.method(boost::beast::http::verb::get);
        e.request.target(target);
        e.request.set(boost::beast::http::field::host, host);
        return await(http::send(std::move(e)));
    };
    EXPECT_EQ(exchange("127.0.0.1", onFirst.ports.data).result_int(), 200u);
    try {
        exchange("127.0.0.2", onSecond.ports.data);
        ADD_FAILURE() << "the certificate was accepted on 127.0.0.2";
    } catch (const boost::system::system_error& e) {
        // Refused for the certificate, not for want of a listener.
        EXPECT_EQ(e.code().category(), boost::asio::error::get_ssl_category()) << e.what();
        EXPECT_EQ(ERR_GET_REASON(static_cast<unsigned long>(e.code().value())),
                  SSL_R_CERTIFICATE_VERIFY_FAILED)
            << e.what();
    }
}

// What a failed exchange says is read by people (the welcome screen shows it): the step and the reason in
// words, never the library's source file and line.
TEST_F(LocalDataService, FailuresSayWhichStepFailedInWords) {
    unsigned short closed = 0;
    {
        auto gone = startService(history_);
        closed = gone.ports.data;
    }
    struct Case {
        const char* name;
        unsigned short port;
        std::string text;
    };
    const Case cases[] = {
        {"nothing listens", closed,
         "connecting to 127.0.0.1:" + std::to_string(closed) + ": Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http::Exchange e{"127.0.0.1", std::to_string(c.port), true, {}, std::chrono::milliseconds(300)};
        e.request.method(boost::beast::http::verb::get);
        e.request.target("/getdbrange");
        try {
            await(http::send(std::move(e)));
            ADD_FAILURE() << "no failure";
        } catch (const http::Error& error) {
            EXPECT_EQ(std::string(error.what()), c.text);
            EXPECT_EQ(std::string(error.what()).find(".hpp"), std::string::npos);
        }
    }
}

TEST(LocalDataRequests, QueryValuesCannotLeaveTheirParameter) {
    struct Case {
        const char* mongo;
        const char* value;
    };
    for (const Case& c : {
             Case{"mongodb%3A%2F%2Fa%3Ab%40h%2Fdb%3Fx%3D1", "%22mongodb%3A%2F%2Fa%3Ab%40h%2Fdb%3Fx%3D1%22"},
             Case{"", "%22%22"},
             // Not clean encodeURIComponent output: encoded again rather than sent as it is.
             Case{"a&wellid=other", "%22a%26wellid%3Dother%22"},
             Case{"x%2", "%22x%252%22"},
             Case{"a b#c", "%22a%20b%23c%22"},
         }) {
        SCOPED_TRACE(c.mongo);
        EXPECT_EQ(history::connectionValue(c.mongo), c.value);
    }
    EXPECT_EQ(history::dbRangeTarget("m", json::value("w&1")), "/getdbrange?mongo=%22m%22&wellid=w%261");
    EXPECT_EQ(history::commentsTarget("m", json::value(42)), "/getcomments?mongo=%22m%22&wellid=42");
    auto target = history::moreDataTarget(1765792200000, 1765792800000, "m", 7, json::value("W"));
    EXPECT_EQ(
        target.rfind("/getmoredata?min=1765792200000&max=1765792800000&mongo=%22m%22&fetchcount=7&wellid=W&"
                     "reqp=[%22well_id%22,%22well_name%22,%22company_id%22,%22company_name%22,"
                     "%22createdAt%22,%22timestamp%22,%22expiresAt%22,%22measured_depth%22,",
                     0),
        0u);
    EXPECT_TRUE(target.ends_with(",%22delta_lag%22,%22pdc_bit%22,%22trip_tank_deviation%22]"));
    const auto& fields = history::requestedFields();
    EXPECT_EQ(fields.size(), 219u);
    EXPECT_EQ(std::set<std::string_view>(fields.begin(), fields.end()).size(), 219u);
}

}  // namespace
