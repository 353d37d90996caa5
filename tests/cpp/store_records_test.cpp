// The local databases on real SQLite files: range queries, strict well ids, deletion, comments.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/json.hpp>

#include "common/json_text.h"
#include "store/chart_fields.h"
#include "store/comment_store.h"
#include "store/database_files.h"
#include "store/record_stores.h"
#include "store_test_support.h"

using namespace farnook;
using farnook::testing_support::obj;
namespace json = boost::json;

namespace {

constexpr double kT1 = 1765792800000;  // 2025-12-15T10:00:00.000Z
constexpr double kT2 = kT1 + 1000;
constexpr double kT3 = kT1 + 2000;

std::vector<std::string> names(const std::vector<store::StoredRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.emplace_back(r.at("name").as_string());
    return out;
}

struct RecordStores : testing_support::ProfileFixture {};

}  // namespace

TEST_F(RecordStores, TimeRangeQueryBoundsWellsAndOrder) {
    store::PlaybackStore playback(profile);
    // Inserted out of time order; G shares B's time and comes after it.
    for (const char* r : {
             R"({"name":"F","timestamp":"2025-12-15T10:00:02.000Z","well_id":"W1"})",
             R"({"name":"A","timestamp":"2025-12-15T10:00:00.000Z","well_id":"W1"})",
             R"({"name":"B","timestamp":"2025-12-15T10:00:01.000Z","well_id":"W1"})",
             R"({"name":"C","timestamp":"2025-12-15T10:00:01.000Z","well_id":"W2"})",
             R"({"name":"D","timestamp":"2025-12-15T10:00:01.000Z","well_id":7})",
             R"({"name":"E","timestamp":"2025-12-15T10:00:00.000Z","well_id":"7"})",
             R"({"name":"G","timestamp":"2025-12-15T10:00:01.000Z","well_id":"W1"})",
             R"({"name":"H","timestamp":1765792801000,"well_id":"W1"})",
             R"({"name":"I","timestamp":"2025-12-15T10:00:01.000Z","well_id":true})",
             R"({"name":"J","timestamp":"2025-12-15T10:00:01.000Z","well_id":1})",
         })
        playback.insert(obj(r));

    struct Case {
        double min, max;
        const char* well;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {kT2, kT2, R"("W1")", {"B", "G"}},            // equal bounds: exactly that time
        {kT1, kT3, R"("W1")", {"A", "B", "G", "F"}},  // both ends included; numeric timestamp not indexed
        {kT1 + 1, kT3 - 1, R"("W1")", {"B", "G"}},
        {kT1, kT3, R"("W2")", {"C"}},
        {kT1, kT3, R"(7)", {"D"}},    // a number equals only the number
        {kT1, kT3, R"(7.0)", {"D"}},  // 7 === 7.0
        {kT1, kT3, R"("7")", {"E"}},  // a text equals only the text
        {kT1, kT3, R"(1)", {"J"}},    // true is not 1
        {kT1, kT3, R"("W3")", {}},
        {kT3 + 1, kT3 + 5, R"("W1")", {}},
    };
    for (const auto& c : cases) {
        auto got = playback.range({c.min, c.max, json::parse(c.well)});
        EXPECT_EQ(names(got), c.expected) << c.well << " " << c.min << ".." << c.max;
    }
    EXPECT_THROW(playback.range({kT3, kT1, "W1"}), store::StoreError);
}

TEST_F(RecordStores, RecordsKeepTheirFieldsAsReceived) {
    store::PlaybackStore playback(profile);
    auto in = obj(R"({"timestamp":"2025-12-15T10:00:00.000Z","well_id":"W1","hook_load":"12.50",
                      "measured_depth":123.56,"sliding_flag":null,"in_slips":false,"big":12345678901234})");
    auto id = playback.insert(in);
    auto got = playback.range({kT1, kT1, "W1"});
    ASSERT_EQ(got.size(), 1u);
    in["id"] = id;
    EXPECT_EQ(got[0], in);
}

TEST_F(RecordStores, BulkInsertOrReplaceKeepsOneRecordPerKey) {
    store::PlaybackStore playback(profile);
    playback.insertOrReplace(
        {obj(R"({"id":5,"name":"old","timestamp":"2025-12-15T10:00:00.000Z","well_id":"W"})"),
         obj(R"({"name":"new key","timestamp":"2025-12-15T10:00:01.000Z","well_id":"W"})")});
    playback.insertOrReplace(
        {obj(R"({"id":5,"name":"replaced","timestamp":"2025-12-15T10:00:00.000Z","well_id":"W"})")});
    auto got = playback.range({kT1, kT3, "W"});
    EXPECT_EQ(names(got), (std::vector<std::string>{"replaced", "new key"}));
    EXPECT_EQ(got[0].at("id").as_int64(), 5);
}

// Downloading a window again must not store its records twice, whatever kind of key the cloud store uses;
// readers get each key back as it came.
TEST_F(RecordStores, EveryKindOfKeyIsReplacedWhenStoredAgain) {
    struct Case {
        const char* name;
        const char* id;        // as JSON
        const char* readBack;  // the id a reader gets, as JSON
    };
    const Case cases[] = {
        {"integer", "7", "7"},
        {"integer written as a fraction", "8.0", "8"},
        {"text", "\"65f0c0ffee0000000000beef\"", "\"65f0c0ffee0000000000beef\""},
        {"text of a number", "\"7\"", "\"7\""},
        {"fraction", "1.5", "1.5"},
        {"text of the fraction", "\"1.5\"", "\"1.5\""},
        {"empty text", "\"\"", "\"\""},
    };
    store::PlaybackStore playback(profile);
    auto records = [&](const char* name) {
        std::vector<json::object> out;
        int second = 0;
        for (const auto& c : cases) {
            const std::string text = std::string(R"({"id":)") + c.id + R"(,"name":")" + name +
                                     R"(","timestamp":"2025-12-15T10:00:0)" + std::to_string(second++) +
                                     R"(.000Z","well_id":"W"})";
            out.push_back(obj(text.c_str()));
        }
        return out;
    };
    ASSERT_EQ(playback.insertOrReplace(records("first")), std::size(cases));
    ASSERT_EQ(playback.insertOrReplace(records("again")), std::size(cases));
    auto got = playback.range({kT1, kT1 + 10000, "W"});
    ASSERT_EQ(got.size(), std::size(cases)) << "one record per key";
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(got[i].at("name"), "again");
        EXPECT_EQ(json_text::serialize(got[i].at("id")), cases[i].readBack);
    }
    // A record without a usable key still gets a new one each time.
    playback.insertOrReplace(
        {obj(R"({"id":null,"name":"x","timestamp":"2025-12-15T10:00:09.000Z","well_id":"V"})")});
    playback.insertOrReplace(
        {obj(R"({"id":null,"name":"x","timestamp":"2025-12-15T10:00:09.000Z","well_id":"V"})")});
    EXPECT_EQ(playback.range({kT1, kT1 + 10000, "V"}).size(), 2u);
}

// A file made before keys of their own kind existed takes them without losing its records.
TEST_F(RecordStores, AnOlderFileGainsTheKeyColumn) {
    std::filesystem::create_directories(profile / "db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((profile / "db" / "playback_db_client").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "CREATE TABLE playback_client (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp,"
                  " well_id, well_type TEXT, chart BLOB);"
                  "CREATE TABLE playback_client_record (id INTEGER PRIMARY KEY, record TEXT NOT NULL);"
                  "INSERT INTO playback_client VALUES (1, '2025-12-15T10:00:00.000Z', 'W', 'string', NULL);"
                  "INSERT INTO playback_client_record VALUES (1, '{\"name\":\"old\"}');",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    store::PlaybackStore playback(profile);
    store::PlaybackStore second(profile);  // a second connection finds the column there
    for (int i = 0; i < 2; ++i)
        playback.insertOrReplace(
            {obj(R"({"id":"k","name":"new","timestamp":"2025-12-15T10:00:01.000Z","well_id":"W"})")});
    EXPECT_EQ(names(second.range({kT1, kT3, "W"})), (std::vector<std::string>{"old", "new"}));
}

TEST_F(RecordStores, HistoryColumnsFollowTheValueRuleAndDownSampling) {
    store::PlaybackStore playback(profile);
    playback.insert(obj(R"({"timestamp":"2025-12-15T10:00:00.000Z","well_id":"W","hook_load":"N/A",
                            "measured_depth":-999.25,"top_drive_torque_force":"12.5","rotary_torque":0})"));
    playback.insert(obj(R"({"timestamp":"2025-12-15T10:00:01.000Z","well_id":"W","hook_load":"-999.25",
                            "measured_depth":"","rotary_torque":true})"));
    playback.insert(obj(R"({"timestamp":"2025-12-15T10:00:02.000Z","well_id":"W","hook_load":3})"));
    auto column = [](const std::string& array) {
        for (std::size_t i = 0; i < store::kChartArrayCount; ++i)
            if (store::kChartArrays[i].array == array) return i;
        return store::kChartArrayCount;
    };
    for (auto source : {store::ValueSource::Columns, store::ValueSource::RecordJson}) {
        auto all = playback.history({kT1, kT3, "W"}, false, source);
        EXPECT_EQ(all.times(), (std::vector<double>{kT1, kT2, kT3}));
        EXPECT_EQ(all.column(column("hook_load_array")), (std::vector<double>{0, -999.25, 3}));
        EXPECT_EQ(all.column(column("hole_depth_array")), (std::vector<double>{-999.25, 0, 0}));
        EXPECT_EQ(all.column(column("torque_force_top_drive_array")), (std::vector<double>{12.5, 0, 0}));
        EXPECT_EQ(all.column(column("rotary_torque_array")), (std::vector<double>{0, 1, 0}));
        EXPECT_EQ(all.column(column("cement_line_pressure_array")), (std::vector<double>{0, 0, 0}));
        auto half = playback.history({kT1, kT3, "W"}, true, source);
        EXPECT_EQ(half.times(), (std::vector<double>{kT1, kT3}));
        EXPECT_EQ(half.column(column("hook_load_array")), (std::vector<double>{0, 3}));
    }
}

TEST_F(RecordStores, DeletingTheDatabaseWhileAnotherConnectionIsOpen) {
    store::PlaybackStore open(profile);  // held by "another window"
    store::DepthMarkerStore markers(profile);
    store::CommentStore comments(profile);
    open.insert(obj(R"({"timestamp":"2025-12-15T10:00:00.000Z","well_id":"W"})"));
    open.insert(obj(R"({"timestamp":"2025-12-15T10:00:01.000Z","well_id":"W"})"));
    markers.insert(obj(R"({"timestamp":"2025-12-15T10:00:00.000Z","well_id":"W","measured_depth":"1.0"})"));
    ASSERT_TRUE(comments.insert(obj(R"({"id":"c1","well_id":"W","time":"2025-12-15T10:00:00.000Z"})")));

    store::deleteDatabase(profile, "playback_db_client");

    EXPECT_TRUE(open.range({kT1, kT3, "W"}).empty());
    EXPECT_EQ(open.insert(obj(R"({"timestamp":"2025-12-15T10:00:02.000Z","well_id":"W"})")), 1);  // keys anew
    EXPECT_EQ(store::PlaybackStore(profile).range({kT1, kT3, "W"}).size(), 1u);
    EXPECT_EQ(markers.range({kT1, kT3, "W"}).size(), 1u);
    EXPECT_EQ(comments.forWell("W").size(), 1u);
}

TEST_F(RecordStores, CommentsTableExtendedInPlaceKeepsEveryComment) {
    {
        store::CommentStore first(profile, store::CommentsDeclaration::WellId);
        ASSERT_TRUE(first.insert(
            obj(R"({"id":"b","well_id":"W","comment":"two","time":"2025-12-15T10:00:01.000Z"})")));
        ASSERT_TRUE(first.insert(
            obj(R"({"id":"a","well_id":"W","comment":"one","time":"2025-12-15T10:00:00.000Z"})")));
        ASSERT_TRUE(first.insert(obj(R"({"id":7,"well_id":7,"comment":"numbers"})")));
    }
    auto hasTimeIndex = [&] {
        sqlite3* db = nullptr;
        sqlite3_open(store::databasePath(profile, "playback").c_str(), &db);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'comments_time'", -1, &s,
                           nullptr);
        sqlite3_step(s);
        bool has = sqlite3_column_int(s, 0) == 1;
        sqlite3_finalize(s);
        sqlite3_close(db);
        return has;
    };
    EXPECT_FALSE(hasTimeIndex());
    store::CommentStore second(profile, store::CommentsDeclaration::WellIdAndTime);
    EXPECT_TRUE(hasTimeIndex());
    store::CommentStore third(profile, store::CommentsDeclaration::WellId);  // fewer indexes: unchanged
    EXPECT_TRUE(hasTimeIndex());

    auto w = third.forWell("W");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].at("comment").as_string(), "one");
    EXPECT_EQ(third.forWell(7).size(), 1u);
    EXPECT_TRUE(third.forWell("7").empty());

    EXPECT_FALSE(second.insert(obj(R"({"id":"a","well_id":"W","comment":"again"})")));  // refused
    EXPECT_FALSE(second.insert(obj(R"({"well_id":"W","comment":"no id"})")));
    EXPECT_EQ(second.insertOrReplace({obj(R"({"id":"a","well_id":"W","comment":"replaced"})")}), 1u);
    EXPECT_EQ(third.forWell("W")[0].at("comment").as_string(), "replaced");
    EXPECT_FALSE(second.remove("7"));  // the number 7 is not the text "7"
    EXPECT_TRUE(second.remove("a"));
    EXPECT_FALSE(second.remove("a"));
    EXPECT_EQ(third.forWell("W").size(), 1u);
}

TEST_F(RecordStores, WellIdTextCannotInjectSql) {
    store::PlaybackStore playback(profile);
    playback.insert(obj(R"({"timestamp":"2025-12-15T10:00:00.000Z","well_id":"W"})"));
    EXPECT_TRUE(playback.range({kT1, kT1, "W' OR '1'='1"}).empty());
    EXPECT_EQ(playback.range({kT1, kT1, "W"}).size(), 1u);
}
