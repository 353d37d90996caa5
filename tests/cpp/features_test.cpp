// The program put together (main/features.h): the features' worker kinds and the bridge operations that
// reach a feature, which the runtime layers leave to main/.
#include "main/features.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <regex>
#include <thread>

#include "bus/bus_hub.h"
#include "recording_windows.h"
#include "store/record_stores.h"
#include "store_test_support.h"
#include "workers/worker.h"

using namespace farnook;
namespace json = boost::json;

namespace {

constexpr double kT1 = 1765792800000;  // 2025-12-15T10:00:00Z

struct AssembledProgram : testing_support::ProfileFixture {
    farnook::testing::RecordingWindows native;
    host::Windows windows{native};
    host::HostCommands commands{windows};
    bridge::Bridge bridge{windows, commands};
    bus::BusHub hub;
    std::unique_ptr<workers::WorkerRuntime> runtime;

    void SetUp() override {
        registerBuiltInWorkers();
        runtime = std::make_unique<workers::WorkerRuntime>(
            hub, workers::RuntimePaths{profile, {}},
            [](const std::string&, const std::string&, json::value) {});
        windows.create("dashboard", {});
    }
    void TearDown() override {
        runtime.reset();  // the workers end before their profile goes
        ProfileFixture::TearDown();
    }

    json::object single(const json::object& frame) {
        native.delivered.clear();
        bridge.handle("dashboard", json::serialize(frame));
        native.drain();
        auto replies = native.framesFor("dashboard");
        EXPECT_EQ(replies.size(), 1u) << frame;
        return replies.empty() ? json::object{} : replies[0];
    }
};

}  // namespace

TEST_F(AssembledProgram, StoreRecordReachesTheWindowsRecorderOnceMainAddsIt) {
    store::deleteDatabase(profile, "playback_db_client");
    const json::object frame{{"v", 2},
                             {"id", 1},
                             {"op", "store.record"},
                             {"record", {{"well_id", "W"}, {"timestamp", "2025-12-15T10:00:00.000Z"}}}};
    // The bridge alone knows no feature.
    EXPECT_EQ(single(frame)["error"], "unknown op store.record");

    bridge.attachEngine(hub, *runtime);
    addFeatureOperations(bridge, *runtime);
    json::object reply = single(frame);
    EXPECT_TRUE(reply.contains("ok") && reply["ok"].is_null()) << reply;
    // Stored on the window's recorder thread: wait for it (bounded), never for a time.
    auto stored = [&] { return store::PlaybackStore(profile).range({kT1, kT1, "W"}).size(); };
    for (int i = 0; i < 500 && stored() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(stored(), 1u);

    EXPECT_THROW(addFeatureOperations(bridge, *runtime), std::logic_error) << "added twice";
}

// A page posts on a channel only while someone else hears it: the process tells each page which channels
// other windows and workers listen on, whenever that changes, and before a new member's posts arrive.
TEST_F(AssembledProgram, PagesAreToldWhichChannelsOthersHear) {
    bridge.attachEngine(hub, *runtime);
    windows.create("goto", {});
    auto frame = [](const std::string& op, const std::string& channel) {
        return json::serialize(json::object{{"v", 2}, {"op", op}, {"channel", channel}, {"data", 1}});
    };
    // The events each window got since the last look: "audience:a,b" or "bus:channel".
    auto events = [&](const std::string& label) {
        native.drain();
        std::vector<std::string> seen;
        for (const auto& f : native.framesFor(label)) {
            if (!f.contains("event")) continue;
            const auto& payload = f.at("payload").as_object();
            if (f.at("event") == "bus.audience") {
                std::string list;
                for (const auto& c : payload.at("channels").as_array())
                    list += (list.empty() ? "" : ",") + std::string(c.as_string());
                seen.push_back("audience:" + list);
            } else {
                seen.push_back(std::string(f.at("event").as_string()) + ":" +
                               std::string(payload.at("channel").as_string()));
            }
        }
        std::erase_if(native.delivered, [&](const auto& d) { return d.first == label; });
        return seen;
    };
    using Events = std::vector<std::string>;

    bridge.handle("dashboard", frame("bus.listen", "dashboard_channel"));
    EXPECT_EQ(events("dashboard"), Events{"audience:"});  // nobody else yet
    bridge.handle("dashboard", frame("bus.listen", "comments"));
    EXPECT_EQ(events("dashboard"), Events{}) << "told only of a change";

    // Another window joins and posts at once: the dashboard learns of it before the post arrives.
    bridge.handle("goto", frame("bus.listen", "comments"));
    bridge.handle("goto", frame("bus.post", "comments"));
    EXPECT_EQ(events("dashboard"), (Events{"audience:comments", "bus:comments"}));
    EXPECT_EQ(events("goto"), Events{"audience:comments,dashboard_channel"});

    // The window closes: the dashboard's posts have nobody to reach again.
    bridge.windowClosed("goto");
    EXPECT_EQ(events("dashboard"), Events{"audience:"});
    // A reloaded dashboard page is told afresh.
    bridge.handle("dashboard", json::serialize(json::object{{"v", 2}, {"id", 7}, {"op", "page.start"}}));
    bridge.handle("dashboard", frame("bus.listen", "comments"));
    EXPECT_EQ(events("dashboard"), Events{"audience:"});
}

// Every kind docs/workers.md lists can be started by name.
TEST(BuiltInWorkers, EveryDocumentedKindIsRegistered) {
    registerBuiltInWorkers();
    std::ifstream doc(std::string(FARNOOK_SOURCE_DIR) + "/docs/workers.md");
    ASSERT_TRUE(doc) << "docs/workers.md";
    std::vector<std::string> kinds;
    bool inKinds = false;
    static const std::regex name("`([a-z_]+)`");
    for (std::string line; std::getline(doc, line);) {
        if (line.starts_with("## ")) inKinds = line == "## Kinds";
        if (!inKinds || !line.starts_with("| `")) continue;
        const std::string firstColumn = line.substr(1, line.find('|', 1) - 1);
        for (std::sregex_iterator it(firstColumn.begin(), firstColumn.end(), name), end; it != end; ++it)
            kinds.push_back((*it)[1]);
    }
    EXPECT_GE(kinds.size(), 11u) << "the kinds table of docs/workers.md";
    for (const auto& kind : kinds) EXPECT_TRUE(workers::findWorkerKind(kind)) << kind;
    EXPECT_FALSE(workers::findWorkerKind("no_such_kind"));
}
