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
