// The history, depth-marker and clearing workers through the worker runtime and the bus hub.
#include "history/history_workers.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bridge/columns.h"
#include "bus/bus_hub.h"
#include "common/js_date.h"
#include "main/features.h"
#include "store/chart_fields.h"
#include "store/comment_store.h"
#include "store/record_stores.h"
#include "store/recorder.h"
#include "store_test_support.h"
#include "workers/worker.h"
#include "workers/worker_runtime.h"

using namespace farnook;
using farnook::testing_support::obj;
namespace json = boost::json;

namespace {

// 2025-12-15T10:00:00.000Z in epoch milliseconds, the same instant as the first record written in
// SetUp. The other expected times are offsets from it.
constexpr double kT1 = 1765792800000;

// Takes whole seconds after kT1: isoAt(2) gives the text for kT1 + 2000 ms.
std::string isoAt(int second) { return js::toIsoString(kT1 + second * 1000.0); }

// Collects messages in arrival order and lets a test block until enough have come. Nothing is ever
// removed, so positions stay fixed for the whole test. Tests index items without taking the mutex,
// which holds only after waitFor has returned and while no further message is due.
struct Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<json::object> items;  // {channel or event, data}
    void push(json::object v) {
        std::lock_guard lock(mutex);
        items.push_back(std::move(v));
        changed.notify_all();
    }
    // n is the total since the test began, not the number of new messages. The predicate is
    // checked before waiting, so messages that came earlier count too. False means ten seconds
    // passed with fewer than n; having more than n still gives true.
    bool waitFor(std::size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return items.size() >= n; });
    }
};

// Wires a worker runtime to a real hub and a seeded profile. What workers publish on the hub lands
// in bus, and what they send to their window lands in page. The runtime's callbacks write into
// these members, so it is declared last and is destroyed before them.
struct WorkersTest : testing_support::ProfileFixture {
    bus::BusHub hub;
    Inbox bus, page;
    std::unique_ptr<workers::WorkerRuntime> runtime;

    void SetUp() override {
        registerBuiltInWorkers();
        for (const char* channel : {"chart_one_old", "depth_marker", "global_channel"})
            hub.join("listener", channel, [this](const std::string& ch, const json::value& m) {
                bus.push({{"channel", ch}, {"data", m}});
            });
        runtime = std::make_unique<workers::WorkerRuntime>(
            hub, workers::RuntimePaths{profile, {}},
            [this](const std::string&, const std::string& event, json::value p) {
                page.push({{"event", event}, {"payload", std::move(p)}});
            });
        // Well W gets three records one second apart, with hook_load as a number, as unparsable
        // text and as numeric text. The record of the other well shares a timestamp with W's
        // second one, so a query that ignored the well would return too many points.
        store::PlaybackStore playback(profile);
        playback.insert(obj(R"({"timestamp":"2025-12-15T10:00:00.000Z","well_id":"W","hook_load":-999.25})"));
        playback.insert(obj(R"({"timestamp":"2025-12-15T10:00:01.000Z","well_id":"W","hook_load":"N/A"})"));
        playback.insert(obj(R"({"timestamp":"2025-12-15T10:00:02.000Z","well_id":"W","hook_load":"4.5"})"));
        playback.insert(obj(R"({"timestamp":"2025-12-15T10:00:01.000Z","well_id":"other","hook_load":1})"));
        store::DepthMarkerStore(profile).insert(
            obj(R"({"timestamp":"2025-12-15T10:00:01.000Z","well_id":"W","measured_depth":"-999.3"})"));
    }
    // The runtime has to go before the base class tears down the profile, because its workers use
    // the stores kept there.
    void TearDown() override {
        runtime.reset();
        ProfileFixture::TearDown();
    }
    // Id 0 means the worker could not be started, and error then holds the reason. The check is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    workers::WorkerId start(const char* kind) {
        std::string error;
        auto id = runtime->start("dashboard", kind, error);
        EXPECT_NE(id, 0u) << error;
        return id;
    }
    // The default range spans W's three records, with both ends included: the tests get points
    // back at exactly kT1 and kT1 + 2000.
    static json::value request(const char* well, bool downSample, double min = kT1, double max = kT1 + 2000) {
        return json::object{{"action", "fetchOldData"},
                            {"data", json::object{{"min", min},
                                                  {"max", max},
                                                  {"wellid", well},
                                                  {"logger_ip", ""},
                                                  {"down_sample_playback", downSample}}}};
    }
};

}  // namespace

TEST_F(WorkersTest, HistoryPostsMarkersThenTheArraysInOrder) {
    auto id = start("history");
    // With down-sampling on, W's three records shrink to two.
    runtime->post("dashboard", id, request("W", true));
    ASSERT_TRUE(bus.waitFor(2));
    EXPECT_EQ(bus.items[0].at("channel").as_string(), "depth_marker");
    const auto& markers = bus.items[0].at("data").as_object();
    EXPECT_EQ(markers.at("action").as_string(), "depth_marker");
    // The depth was stored as the text "-999.3" but comes back as a number, and the time as a
    // $date object holding kT1 + 1000.
    EXPECT_EQ(markers.at("data"), json::parse(R"([{"x":{"$date":1765792801000},"y":-999.3}])"));

    EXPECT_EQ(bus.items[1].at("channel").as_string(), "chart_one_old");
    auto result = bridge::findColumnSet(bus.items[1].at("data"));
    ASSERT_TRUE(result);
    // One more than the chart arrays because column 0 holds the times. Fatal, since the loop below
    // indexes the names by that count.
    ASSERT_EQ(result->names->size(), store::kChartArrayCount + 1);
    EXPECT_EQ(result->names->at(0).as_string(), "x");
    for (std::size_t i = 0; i < store::kChartArrayCount; ++i)
        EXPECT_EQ(std::string_view(result->names->at(i + 1).as_string()), store::kChartArrays[i].array);
    EXPECT_EQ(result->length, 2u);  // positions 0 and 2
    EXPECT_EQ(result->column(0), (std::vector<double>{kT1, kT1 + 2000}));
    // hook_load: -999.25 stays, "N/A" (position 1) was dropped by the down-sampling, "4.5" gives 4.5.
    std::size_t hookLoad = 0;
    while (store::kChartArrays[hookLoad].array != "hook_load_array") ++hookLoad;
    // The + 1 skips the x column. The value -999.25 is passed on as ordinary data.
    EXPECT_EQ(result->column(hookLoad + 1), (std::vector<double>{-999.25, 4.5}));
}

TEST_F(WorkersTest, HistoryRequestCases) {
    // One request with what it should cause. An empty channel list means the worker posts nothing
    // for it.
    struct Case {
        json::value request;
        std::vector<std::string> channels;  // what reaches the bus, in order
        std::size_t points;                 // per array when a result comes
    };
    const std::vector<Case> cases = {
        {request("W", false), {"depth_marker", "chart_one_old"}, 3},
        {request("other", true), {"depth_marker", "chart_one_old"}, 1},
        {request("nobody", true), {"depth_marker", "global_channel"}, 0},
        {request("", true), {}, 0},      // incomplete: ignored
        {request("W", true, 0), {}, 0},  // zero bound: ignored
        {json::object{{"action", "other"}, {"data", request("W", true).at("data")}}, {}, 0},
    };
    // A single worker serves all the cases, so an ignored request must also leave it able to
    // answer the next one.
    auto id = start("history");
    std::size_t seen = 0;
    for (const auto& c : cases) {
        runtime->post("dashboard", id, c.request);
        // A complete request closes the sequence so that ignored requests are seen to post nothing.
        runtime->post("dashboard", id, request("nobody", true));
        // The closing request for "nobody" adds two messages of its own, an empty marker post and
        // the not-found notice. For the first case that gives 0 + 2 + 2 = 4, and the next case
        // starts reading at item 4.
        std::size_t expected = seen + c.channels.size() + 2;
        ASSERT_TRUE(bus.waitFor(expected)) << json::serialize(c.request);
        for (std::size_t k = 0; k < c.channels.size(); ++k) {
            const auto& item = bus.items[seen + k];
            EXPECT_EQ(item.at("channel").as_string(), c.channels[k]) << json::serialize(c.request);
            if (c.channels[k] == "chart_one_old") {
                auto result = bridge::findColumnSet(item.at("data"));
                ASSERT_TRUE(result);
                EXPECT_EQ(result->length, c.points);
            }
            if (c.channels[k] == "global_channel") {
                EXPECT_EQ(item.at("data"), json::value(history::notFoundNotice()));
            }
        }
        // Moves past this case's messages and the two of the closing request.
        seen = expected;
    }
}

TEST_F(WorkersTest, ClearingRemovesRecordsOnlyAndAnswersDone) {
    ASSERT_TRUE(store::CommentStore(profile).insert(obj(R"({"id":"c","well_id":"W"})")));
    store::PlaybackStore held(profile);  // another window holds the database open
    // No message is posted to this worker: starting it is enough to make it clear the data, answer
    // and close.
    start("clear_data");
    ASSERT_TRUE(page.waitFor(2));
    EXPECT_EQ(page.items[0].at("event").as_string(), "worker.message");
    EXPECT_EQ(page.items[0].at("payload").at("data"), json::value("Done!"));
    EXPECT_EQ(page.items[1].at("event").as_string(), "worker.closed");

    // Read through the connection opened before the clearing, so an already open store must see
    // the removal as well.
    EXPECT_TRUE(held.range({kT1, kT1 + 2000, "W"}).empty());
    EXPECT_EQ(store::DepthMarkerStore(profile).range({kT1, kT1 + 2000, "W"}).size(), 1u);
    EXPECT_EQ(store::CommentStore(profile).forWell("W").size(), 1u);

    auto id = start("history");  // after clearing: markers still shown, history not found
    runtime->post("dashboard", id, request("W", true));
    ASSERT_TRUE(bus.waitFor(2));
    EXPECT_EQ(bus.items[0].at("channel").as_string(), "depth_marker");
    EXPECT_EQ(bus.items[1].at("channel").as_string(), "global_channel");
}

TEST_F(WorkersTest, CommentsAnswerTheStoredCommentsOfOneWellOnly) {
    store::CommentStore stored(profile);
    ASSERT_TRUE(stored.insert(
        obj(R"({"id":"a","well_id":"W","comment":"<b>gas</b>","time":"2025-12-15T10:00:00.000Z"})")));
    ASSERT_TRUE(stored.insert(obj(R"({"id":"b","well_id":"W","comment":"trip","measured_depth":1200})")));
    ASSERT_TRUE(stored.insert(obj(R"({"id":"c","well_id":"other","comment":"not this well"})")));
    // The id is the number 7, not text, and must not turn up among the comments of W.
    ASSERT_TRUE(stored.insert(obj(R"({"id":"d","well_id":7,"comment":"a number id is another well"})")));
    auto id = start("comments");
    runtime->post("dashboard", id, json::object{{"wellid", "W"}});
    runtime->post("dashboard", id, json::object{{"wellid", "none"}});
    // Without a wellid the worker answers with an error event, whereas an unknown well, as in the
    // request before, gives an empty array.
    runtime->post("dashboard", id, json::object{});
    ASSERT_TRUE(page.waitFor(3));
    const auto& first = page.items[0].at("payload").at("data").as_array();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].at("comment"), json::value("<b>gas</b>"));  // as stored
    EXPECT_EQ(first[1].at("measured_depth"), json::value(1200));
    EXPECT_EQ(page.items[1].at("payload").at("data"), json::array{});
    EXPECT_EQ(page.items[2].at("event").as_string(), "worker.error");
}

// The history worker keeps its connection, with the file mapped, between requests: what other connections
// clear, shrink (VACUUM) and write afterwards is what its next answers show.
TEST_F(WorkersTest, AKeptHistoryConnectionSeesClearingAndNewRecords) {
    auto id = start("history");
    // Each request yields two bus messages, the markers and then the result or notice, so seen
    // grows by two per call: 0, 2, 4. The item is returned as a copy, because later pushes may
    // reallocate the vector.
    auto ask = [&](std::size_t seen) {
        runtime->post("dashboard", id, request("W", false));
        EXPECT_TRUE(bus.waitFor(seen + 2));
        return bus.items[seen + 1];
    };
    auto result = bridge::findColumnSet(ask(0).at("data"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->length, 3u);

    store::deleteDatabase(profile, "playback_db_client");
    EXPECT_EQ(ask(2).at("channel").as_string(), "global_channel");

    store::PlaybackStore playback(profile);
    // The timestamps repeat over three seconds, so all 2000 records lie inside the requested
    // range. Records with equal times must each give a point, hence the expected length of 2000.
    for (int s = 0; s < 2000; ++s)  // past the size the file had when the worker first mapped it
        playback.insert(
            obj(("{\"timestamp\":\"" + isoAt(s % 3) + "\",\"well_id\":\"W\",\"hook_load\":7}").c_str()));
    result = bridge::findColumnSet(ask(4).at("data"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->length, 2000u);
    std::size_t hookLoad = 0;
    while (store::kChartArrays[hookLoad].array != "hook_load_array") ++hookLoad;
    EXPECT_EQ(result->column(hookLoad + 1), std::vector<double>(2000, 7));
}

TEST_F(WorkersTest, RecorderWorkerStoresWhatThePageHandsOver) {
    // SetUp already stored a record for W at kT1, which would end the wait below before the
    // recorder had written anything.
    store::deleteDatabase(profile, "playback_db_client");
    auto id = start("recorder");
    runtime->post("dashboard", id,
                  json::object{{"record", obj(R"({"well_id":"W","timestamp":"2025-12-15T10:00:00Z"})")}});
    // The insert happens on the recorder's thread: wait for it (bounded), never for a time.
    for (int i = 0; i < 200 && store::PlaybackStore(profile).range({kT1, kT1, "W"}).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(store::PlaybackStore(profile).range({kT1, kT1, "W"}).size(), 1u);
}

TEST_F(WorkersTest, EachWindowRecordsInOrderAndAReopenedWindowStartsWithAnOpenGate) {
    store::deleteDatabase(profile, "playback_db_client");
    auto record = [](int second) {
        return json::value(
            json::object{{"well_id", "R"}, {"timestamp", isoAt(second)}, {"measured_depth", 100 + second}});
    };
    auto stored = [&] { return store::PlaybackStore(profile).range({kT1, kT1 + 60000, "R"}); };
    // Polls up to 500 times, 10 ms apart. The final comparison is for equality, so a surplus
    // record fails just as a missing one does.
    auto waitForRecords = [&](std::size_t n) {
        for (int i = 0; i < 500 && stored().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return stored().size() == n;
    };
    // No recorder is started here by hand; recordFromPage is given only the runtime and the window
    // name.
    for (int s : {0, 1, 2}) store::recordFromPage(*runtime, "dashboard", record(s));
    ASSERT_TRUE(waitForRecords(3));
    // Comes only after the three records are confirmed stored, so closing the window cannot cut
    // off one still on its way.
    runtime->terminateAll("dashboard");  // the window closes
    store::recordFromPage(*runtime, "dashboard", record(3));
    ASSERT_TRUE(waitForRecords(4));

    auto r = stored();
    std::vector<json::value> markers;
    for (const auto& one : r) markers.push_back(one.at("marker"));
    // The depths sent were 100 to 103. The first record gets a marker and the next two get null;
    // after the window closed, the record at 103 is marked again, as the first one was. The marker
    // field is present even when null, since at() would throw on a missing key.
    EXPECT_EQ(markers, (std::vector<json::value>{100, nullptr, nullptr, 103}));
    // The marker is written just after its record: wait for it too (bounded).
    auto markerCount = [&] { return store::DepthMarkerStore(profile).range({kT1, kT1 + 60000, "R"}).size(); };
    for (int i = 0; i < 500 && markerCount() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // One for depth 100 and one for 103. The marker seeded in SetUp belongs to W and is not
    // counted.
    EXPECT_EQ(markerCount(), 2u);
}
