// Column sets: built by a worker, found again, and sent to a page as a binary frame or as base64 text.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <bit>
#include <boost/json.hpp>
#include <cmath>
#include <cstring>
#include <limits>

#include "bridge/bridge.h"
#include "bridge/columns.h"
#include "recording_windows.h"

using namespace farnook;
namespace json = boost::json;

namespace {

// One case by columns: values[i] belongs to names[i] and has as many entries as time. The time
// column has no name here; setOf and namesOf put "x" in front. The names are views, so they must
// point at text that outlives the case, as string literals do.
struct Columns {
    std::vector<double> time;
    std::vector<std::string_view> names;
    std::vector<std::vector<double>> values;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets of every shape the history worker makes: empty, one record, a time that is not a date, the null
// value, zeros, large and tiny numbers.
const std::vector<Columns> kCases = {
    {{}, {"a_array"}, {{}}},
    {{1765792800000}, {"a_array", "b_array"}, {{-999.25}, {0}}},
    {{1765792800000, kNaN, 1765792802000},
     {"hook_load_array", "hole_depth_array", "x_array"},
     {{-999.25, 0, 4.5}, {1e308, -1e-308, 123.56}, {-0.0, 3, 9007199254740993.0}}},
    // More rows than one block of the transposition, and not a multiple of it.
    [] {
        // 19 rows also leave narrow columns off an 8-byte boundary: b_array runs from 0 to -18 and
        // fits one byte per value, so its 19 bytes are padded to 24. r is an int, so -r is plain 0
        // in the first row, not negative zero.
        Columns c{{}, {"a_array", "b_array"}, {{}, {}}};
        for (int r = 0; r < 19; ++r) {
            c.time.push_back(1765792800000 + r * 1000.0);
            c.values[0].push_back(r * 1.5);
            c.values[1].push_back(-r);
        }
        return c;
    }(),
};

// Compares bytes because == is wrong here in both directions: NaN would differ from itself, and
// -0.0 would equal 0.0.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// As the history worker hands them over: rows one after the other, the time first.
json::object setOf(const Columns& c) {
    std::vector<std::string_view> names{"x"};
    names.insert(names.end(), c.names.begin(), c.names.end());
    std::vector<double> rows;
    // The second case gives {1765792800000, -999.25, 0}: one row, as wide as the list of names.
    // Without records rows stays empty and only the names tell the width.
    for (std::size_t r = 0; r < c.time.size(); ++r) {
        rows.push_back(c.time[r]);
        for (const auto& column : c.values) rows.push_back(column[r]);
    }
    return bridge::makeColumnSet(names, rows);
}

json::array namesOf(const Columns& c) {
    json::array names{"x"};
    for (auto n : c.names) names.emplace_back(json::string_view(n.data(), n.size()));
    return names;
}

// EVP_DecodeBlock turns every four characters into three bytes and counts the padding as data.
// "QQ==" yields n = 3, of which two bytes are padding, so one is kept. Without the cut, unpack
// would find more bytes than the columns account for.
std::string base64Decode(const std::string& text) {
    std::string out(text.size() / 4 * 3, '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    EXPECT_GE(n, 0);
    out.resize(static_cast<std::size_t>(n) - (text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0));
    return out;
}

// The page's reading of packed columns (ui/src/host/columns.ts), written again here: every column back as
// doubles, the time first.
std::vector<std::vector<double>> unpack(const json::object& set, std::string_view bytes) {
    // The row count is stored once for the set, since the packing entries do not repeat it. Each
    // entry is ["f64"], ["const", value] or ["u" + bits, decimals, base], in column order, and the
    // columns' bytes follow each other in that order.
    const auto n = set.at("length").to_number<std::size_t>();
    std::vector<std::vector<double>> out;
    std::size_t at = 0;
    for (const auto& p : set.at("packing").as_array()) {
        const auto& how = p.as_array();
        const std::string kind(how.at(0).as_string());
        std::vector<double> column(n);
        // Stays 0 for a "const" column, which has its value in the packing and takes no bytes.
        std::size_t width = 0;
        if (kind == "f64") {
            width = 8;
            std::memcpy(column.data(), bytes.data() + at, n * 8);
        } else if (kind.starts_with("u")) {
            // "u24" gives 3 bytes per value, a width no integer type has, hence the copy by bytes
            // below.
            width = std::stoul(kind.substr(1)) / 8;
            const double scale = std::pow(10.0, how.at(1).to_number<double>());
            const auto base = how.at(2).to_number<std::int64_t>();
            for (std::size_t i = 0; i < n; ++i) {
                // Must start at zero in each round: a narrow value fills only the first bytes of
                // u, and the rest would keep old data. Those are the low bytes on a little-endian
                // machine, which this reading relies on.
                std::uint32_t u = 0;
                std::memcpy(&u, bytes.data() + at + i * width, width);
                // With ["u24", 2, -99925] the value 1234.56 is stored as 223381: -99925 + 223381 =
                // 123456, and 123456 / 100 is the double nearest to 1234.56. Multiplying by 0.01
                // could miss the last bit. base is 64 bits wide, so the sum does not wrap even for
                // a u32 column that starts near the lowest int32.
                column[i] = static_cast<double>(base + u) / scale;
            }
        } else {
            EXPECT_EQ(kind, "const");
            std::fill(column.begin(), column.end(), how.at(1).to_number<double>());
        }
        // Every column is padded to a multiple of 8, so the next one starts aligned: three u8
        // values take 8 bytes, three u24 values (9 bytes) take 16.
        at += (width * n + 7) / 8 * 8;
        out.push_back(std::move(column));
    }
    // The columns must use up the bytes exactly; a wrong width or missing padding shows here even
    // when the values happen to agree.
    EXPECT_EQ(at, bytes.size());
    return out;
}

// True when the packed columns give back every bit of the case's columns.
bool unpacksTo(const json::object& set, std::string_view bytes, const Columns& c) {
    // The time is column 0, so the case's values[i] is compared with columns[i + 1].
    const auto columns = unpack(set, bytes);
    if (columns.size() != c.values.size() + 1 || !sameBits(columns[0], c.time)) return false;
    for (std::size_t i = 0; i < c.values.size(); ++i)
        if (!sameBits(columns[i + 1], c.values[i])) return false;
    return true;
}

}  // namespace

TEST(ColumnSets, RoundTripKeepsEveryBit) {
    for (const auto& c : kCases) {
        // Kept in a variable for the whole round because the view is read after findColumnSet
        // returns.
        const json::value message = setOf(c);
        auto view = bridge::findColumnSet(message);
        ASSERT_TRUE(view) << json::serialize(namesOf(c));
        EXPECT_EQ(*view->names, namesOf(c));
        EXPECT_EQ(view->length, c.time.size());
        EXPECT_TRUE(sameBits(view->column(0), c.time));
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_TRUE(sameBits(view->column(i + 1), c.values[i]));
    }
}

TEST(ColumnSets, BinaryFrameHoldsTheJsonThenAlignedPackedColumns) {
    for (const auto& c : kCases) {
        // The last argument chooses the form: true for a binary frame, false for text with base64.
        auto frame = bridge::columnsFrame(bridge::kProtocolVersion, "bus", {{"channel", "chart_one_old"}},
                                          setOf(c), true);
        ASSERT_TRUE(frame);
        // The frame opens with the length of its JSON text as four bytes in the machine's own
        // order.
        std::uint32_t textLength = 0;
        std::memcpy(&textLength, frame->data(), 4);
        // Rounds up to the next multiple of 8: a text of 101 bytes ends at 105 and the columns
        // start at 112, while one of 100 ends at 104 and needs no padding. A Float64Array can only
        // be laid over a buffer at such an offset.
        const std::size_t start = (4 + textLength + 7) / 8 * 8;
        ASSERT_LE(start, frame->size());
        const json::value head = json::parse(frame->substr(4, textLength));
        EXPECT_EQ(head.at("v"), bridge::kProtocolVersion);
        EXPECT_EQ(head.at("event"), "bus");
        EXPECT_EQ(head.at("payload").at("channel"), "chart_one_old");
        const auto& set = head.at("payload").at("data").at("$columns").as_object();
        EXPECT_EQ(set.at("names"), namesOf(c));
        EXPECT_EQ(set.at("length"), c.time.size());
        EXPECT_EQ(set.size(), 3u);  // names, length, packing: no bytes in the text
        EXPECT_TRUE(unpacksTo(set, std::string_view(*frame).substr(start), c));
        // Between 0 and 7 bytes, which must be zero and not whatever the buffer held.
        const std::size_t padding = start - 4 - textLength;
        EXPECT_EQ(frame->substr(4 + textLength, padding), std::string(padding, '\0'));
    }
}

TEST(ColumnSets, TextFrameCarriesThePackedBytesAsBase64) {
    for (const auto& c : kCases) {
        auto frame = bridge::columnsFrame(bridge::kProtocolVersion, "bus", {{"channel", "chart_one_old"}},
                                          setOf(c), false);
        ASSERT_TRUE(frame);
        const json::value parsed = json::parse(*frame);
        const auto& set = parsed.at("payload").at("data").at("$columns").as_object();
        EXPECT_EQ(parsed.at("payload").at("channel"), "chart_one_old");
        EXPECT_EQ(set.at("names"), namesOf(c));
        EXPECT_EQ(set.at("length"), c.time.size());
        // "bytes" is the member that holds the raw values inside the program; in a text frame
        // "base64" takes its place.
        EXPECT_FALSE(set.contains("bytes"));
        EXPECT_TRUE(unpacksTo(set, base64Decode(std::string(set.at("base64").as_string())), c));
    }
}

// Each column is packed in the smallest form that gives back every value exactly.
TEST(ColumnSets, PackingIsTheSmallestExactForm) {
    // The packing reads form, decimals, smallest scaled value. "two decimals" scales to 123456, 1,
    // -99925 and 499999; the span of 599924 is too wide for 16 bits, so u24 is chosen. Integers
    // are used up to four decimals and only while the scaled values fit int32: 214748.3648 becomes
    // 2147483648, one too many, and falls back to f64. Negative zero does too, as an integer loses
    // its sign, and so does a repeated infinity, which JSON cannot write as a constant.
    const struct {
        const char* what;
        std::vector<double> values;
        json::array packing;
    } cases[] = {
        {"one value throughout", {-999.25, -999.25, -999.25}, {"const", -999.25}},
        {"zeros", {0, 0}, {"const", 0.0}},
        {"small integers", {0, -3, 32767}, {"u16", 0, -3}},
        {"a byte's span", {-128, 127, 0}, {"u8", 0, -128}},
        {"just past a byte's span", {-128, 128}, {"u16", 0, -128}},
        {"two decimals", {1234.56, 0.01, -999.25, 4999.99}, {"u24", 2, -99925}},
        {"two decimals, far from zero", {3000.12, 3100.5, 3050}, {"u16", 2, 300012}},
        {"one decimal", {12.3, -0.1, 3}, {"u8", 1, -1}},
        {"four decimals", {0.0001, 2.5}, {"u16", 4, 1}},
        {"more decimals as the column goes on", {5, 1.5, 2.25, -0.125}, {"u16", 3, -125}},
        {"almost the int32 span", {-2147483646.0, 2147483646.0}, {"u32", 0, -2147483646}},
        {"five decimals", {0.00001, 2.5}, {"f64"}},
        {"not a short decimal", {0.1 + 0.2, 1}, {"f64"}},
        {"past int32 once scaled", {214748.3648, 1}, {"f64"}},
        {"past int32 once a later value needs decimals", {2147484.0, 0.001}, {"f64"}},
        {"past int32", {2147483648.0, 1}, {"f64"}},
        {"a time", {1765792800000, 1765792802000}, {"f64"}},
        {"not a date", {1765792800000, kNaN}, {"f64"}},
        {"infinity", {1, std::numeric_limits<double>::infinity()}, {"f64"}},
        {"negative zero", {-0.0, 1}, {"f64"}},
        {"the same infinity",
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
         {"f64"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The time only has to be as long as the values. It is entry 0 of the packing, so the
        // column under test is entry 1.
        Columns c{std::vector<double>(k.values.size(), 1765792800000), {"a_array"}, {k.values}};
        auto frame =
            bridge::columnsFrame(bridge::kProtocolVersion, "bus", {{"channel", "c"}}, setOf(c), false);
        ASSERT_TRUE(frame);
        // A copy, because the parsed document is gone at the end of this statement and a reference
        // into it would dangle.
        const auto set = json::parse(*frame).at("payload").at("data").at("$columns").as_object();
        EXPECT_EQ(set.at("packing").as_array().at(1), json::value(k.packing));
        EXPECT_TRUE(unpacksTo(set, base64Decode(std::string(set.at("base64").as_string())), c));
    }
}

TEST(ColumnSets, MalformedSetsStayPlainJson) {
    // Each of the first nine breaks one rule. In the first, two names and one row need 2 * 1 * 8 =
    // 16 bytes and "short" has 5; others have no names, a name that is not a string, or a length
    // that is negative, fractional or absent. The last two are ordinary messages without
    // "$columns".
    const std::vector<std::string> cases = {
        R"({"$columns":{"names":["x","a"],"length":1,"bytes":"short"}})",
        R"({"$columns":{"names":[],"length":0,"bytes":""}})",
        R"({"$columns":{"names":["x",3],"length":0,"bytes":""}})",
        R"({"$columns":{"names":"x","length":0,"bytes":""}})",
        R"({"$columns":{"names":["x"],"length":-1,"bytes":""}})",
        R"({"$columns":{"names":["x"],"length":0.5,"bytes":""}})",
        R"({"$columns":{"names":["x"],"bytes":""}})",
        R"({"$columns":{"names":["x"],"length":1,"bytes":12345678}})",
        R"({"$columns":[1,2]})",
        R"({"action":"fetchingOldData"})",
        R"([1,2,3])",
    };
    for (const auto& text : cases) {
        const json::value message = json::parse(text);
        EXPECT_FALSE(bridge::findColumnSet(message)) << text;
        // columnsFrame must decline in both forms, which leaves the caller free to send the
        // message as plain JSON.
        for (bool binary : {true, false})
            EXPECT_FALSE(
                bridge::columnsFrame(bridge::kProtocolVersion, "bus", {{"channel", "c"}}, message, binary))
                << text;
    }
}

TEST(ColumnSets, TheBridgeSendsThemInTheBackendsForm) {
    // The case with NaN and negative zero, the values that show most clearly if a set goes out as
    // ordinary JSON numbers.
    const Columns& c = kCases[2];
    for (bool binary : {true, false}) {
        // Built anew for each form, so no delivery of the first round is counted in the second.
        // The windows hold on to the backend and the bridge to both, which fixes the order of
        // these lines.
        farnook::testing::RecordingWindows native;
        native.binary = binary;
        host::Windows windows{native};
        host::HostCommands commands{windows};
        bridge::Bridge bridge{windows, commands};
        windows.create("dashboard", {});
        // Drops anything delivered while the window was created; the counts below cover just the
        // two events.
        native.delivered.clear();
        bridge.sendEvent("dashboard", "bus", json::object{{"channel", "chart_one_old"}, {"data", setOf(c)}});
        bridge.sendEvent("dashboard", "bus", json::object{{"channel", "global_channel"}, {"data", 1}});
        native.drain();
        if (binary) {
            ASSERT_EQ(native.deliveredBinary.size(), 1u);
            const std::string& frame = native.deliveredBinary[0].second;
            std::uint32_t textLength = 0;
            std::memcpy(&textLength, frame.data(), 4);
            const auto set = json::parse(frame.substr(4, textLength)).at("payload").at("data").at("$columns");
            EXPECT_TRUE(
                unpacksTo(set.as_object(), std::string_view(frame).substr((4 + textLength + 7) / 8 * 8), c));
            ASSERT_EQ(native.delivered.size(), 1u);  // the plain event stays text
        } else {
            EXPECT_TRUE(native.deliveredBinary.empty());
            auto frames = native.framesFor("dashboard");
            ASSERT_EQ(frames.size(), 2u);
            // A reference is enough here, since frames outlives it; in the binary branch the
            // parsed head is a temporary and the set is copied.
            const auto& set = frames[0].at("payload").at("data").at("$columns");
            EXPECT_TRUE(
                unpacksTo(set.as_object(), base64Decode(std::string(set.at("base64").as_string())), c));
        }
        // The plain event was sent last, so it is the last text frame in both forms: the only one
        // with a binary backend, the second of two without.
        EXPECT_EQ(json::parse(native.delivered.back().second).at("payload").at("data"), 1);
    }
}
