// Recording of live records: the recorded record, the depth marker and the marker gate.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>

#include "store/recorder.h"
#include "store_test_support.h"

using namespace farnook;
using farnook::testing_support::obj;
namespace json = boost::json;

namespace {

constexpr double kFrom = 1765792800000, kTo = kFrom + 3600000;

struct RecorderTest : testing_support::ProfileFixture {
    boost::asio::io_context io;
    std::vector<store::StoredRecord> records() {
        return store::PlaybackStore(profile).range({kFrom, kTo, "W"});
    }
    std::vector<store::StoredRecord> markers() {
        return store::DepthMarkerStore(profile).range({kFrom, kTo, "W"});
    }
};

}  // namespace

TEST_F(RecorderTest, GateLetsOneMarkerThroughUntilItsTimerFires) {
    // A pause of zero: the timer fires as soon as the loop runs, so the test controls when the gate reopens.
    store::Recorder recorder(profile, io, std::chrono::milliseconds(0));
    recorder.record(obj(
        R"({"well_id":"W","company_id":"C","timestamp":"2025-12-15T10:00:00Z","measured_depth":123.56})"));
    EXPECT_FALSE(recorder.gateOpen());
    recorder.record(obj(R"({"well_id":"W","timestamp":"2025-12-15T10:00:30Z","measured_depth":124})"));
    io.run();
    EXPECT_TRUE(recorder.gateOpen());
    recorder.record(obj(R"({"well_id":"W","timestamp":"2025-12-15T10:02:31Z","measured_depth":"-999.25"})"));

    auto r = records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].at("marker"), json::value(123.56));
    EXPECT_EQ(r[0].at("measured_depth"), json::value(123.56));  // the record keeps its depth
    EXPECT_TRUE(r[1].at("marker").is_null());
    EXPECT_EQ(r[2].at("marker"), json::value("-999.25"));

    auto m = markers();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].at("measured_depth"), json::value("123.6"));
    EXPECT_EQ(m[0].at("company_id"), json::value("C"));
    EXPECT_EQ(m[0].at("timestamp"), json::value("2025-12-15T10:00:00.000Z"));
    EXPECT_EQ(m[1].at("measured_depth"), json::value("-999.3"));
}

TEST_F(RecorderTest, RecordsWithoutADateAreDroppedAndLeaveTheGateOpen) {
    store::Recorder recorder(profile, io);
    for (const char* bad : {R"({"well_id":"W"})", R"({"well_id":"W","timestamp":"yesterday"})",
                            R"({"well_id":"W","timestamp":null})", R"("not a record")"})
        recorder.record(json::parse(bad));
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(recorder.gateOpen());
    recorder.record(obj(R"({"well_id":"W","timestamp":1765792800000,"measured_depth":"5"})"));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(markers().size(), 1u);
}

TEST_F(RecorderTest, RecordedRecordCopiesTheListedFieldsAsReceived) {
    auto out = store::Recorder::recordedRecord(
        obj(R"({"well_id":"W","hook_load":"12.5","bit_depth":7,"trip_tank_deviation":-999.25,"not_recorded":1})"),
        "2025-12-15T10:00:00.000Z", false);
    EXPECT_EQ(out.at("hook_load"), json::value("12.5"));
    EXPECT_EQ(out.at("bit_depth"), json::value(7));
    EXPECT_EQ(out.at("trip_tank_deviation"), json::value(-999.25));
    EXPECT_EQ(out.at("timestamp"), json::value("2025-12-15T10:00:00.000Z"));
    EXPECT_EQ(out.at("createdAt").as_string().size(), 24u);
    EXPECT_TRUE(out.at("marker").is_null());
    EXPECT_FALSE(out.contains("not_recorded"));
    EXPECT_EQ(out.begin()->key(), "well_id");
    EXPECT_EQ((out.end() - 1)->key(), "trip_tank_deviation");
}
