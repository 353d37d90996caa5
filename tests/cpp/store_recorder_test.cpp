// Recording of live records: the recorded record, the depth marker and the marker gate.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>

#include "common/js_date.h"
#include "common/json_text.h"
#include "store/recorder.h"
#include "store_test_support.h"

using namespace farnook;
using farnook::testing_support::obj;
namespace json = boost::json;
namespace fs = std::filesystem;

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

// The recorder stores each record in the form it makes in one pass; that form must be exactly what storing
// the recorded record itself gives: the same text, the same chart values, the same time and well columns.
TEST_F(RecorderTest, StoredFormIsTheRecordedRecordAsStored) {
    json::object full;
    int k = 0;
    for (auto field : store::kRecordedFields) {  // every recorded field, in kinds that rotate
        const json::string_view key(field.data(), field.size());
        switch (k++ % 7) {
            case 0:
                full[key] = 1234.56;
                break;
            case 1:
                full[key] = "12.25";
                break;
            case 2:
                full[key] = -999.25;
                break;
            case 3:
                full[key] = "N/A \"quoted\"\n\u00e9";
                break;
            case 4:
                full[key] = 7;
                break;
            case 5:
                full[key] = nullptr;
                break;
            default:
                full[key] = json::array{1, "x", json::object{{"a", true}}};
                break;
        }
    }
    full["measured_depth"] = 2500.5;
    full["well_id"] = "W";
    const std::vector<json::object> cases = {
        full,
        obj(R"({"well_id":"W","hook_load":"12.5","bit_depth":0,"measured_depth":"1520.5","not_recorded":1})"),
        obj(R"({"well_id":42,"hook_load":1e300})"),
        obj(R"({"hook_load":-0.0})"),
    };
    const std::string createdAt = "2025-12-15T10:00:05.123Z";
    int second = 0;
    for (const auto& c : cases) {
        for (bool withMarker : {false, true}) {
            SCOPED_TRACE(json::serialize(c).substr(0, 120));
            const std::string timestamp = js::toIsoString(kFrom + 1000.0 * second++);
            auto recorded = store::Recorder::recordedRecord(c, timestamp, withMarker);
            recorded["createdAt"] = createdAt;
            store::Recorder::StoredForm form;
            store::Recorder::storedForm(c, timestamp, withMarker, createdAt, form);
            EXPECT_EQ(form.text, json_text::serialize(recorded));

            const fs::path one = profile / "one", two = profile / "two";
            store::PlaybackStore(one).insert(recorded);
            store::PlaybackStore(two).insertStored(&form.timestamp, form.wellId, form.chart, form.text);
            const json::value well = c.contains("well_id") ? c.at("well_id") : json::value();
            const store::TimeRange range{kFrom, kTo, well};
            const auto a = store::PlaybackStore(one).range(range), b = store::PlaybackStore(two).range(range);
            EXPECT_EQ(a, b);
            EXPECT_EQ(store::PlaybackStore(one).history(range, false).data,
                      store::PlaybackStore(two).history(range, false).data);
            fs::remove_all(one);
            fs::remove_all(two);
        }
    }
}
