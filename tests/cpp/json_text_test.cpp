// Rig messages read and written as the pages' JavaScript reads and writes them. Every expected value below
// is what Node gives for the same input (String(x), JSON.stringify, JSON.parse then TextEncoder).
#include "common/json_text.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "common/js_number.h"

namespace {

namespace json = boost::json;
using farnook::js::numberToString;
namespace json_text = farnook::json_text;

TEST(JsText, NumbersBecomeTextInJavaScriptsForm) {
    struct Case {
        double x;
        const char* text;  // String(x)
    };
    const Case cases[] = {
        {12.5, "12.5"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {-0.000001, "-0.000001"},
        {0.000123, "0.000123"},
        {1.23e-18, "1.23e-18"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-1.5e300, "-1.5e+300"},
        {1e100, "1e+100"},
        {100, "100"},
        {9007199254740994.0, "9007199254740994"},
        {-999.25, "-999.25"},
        {4.35, "4.35"},
        {std::nan(""), "NaN"},
        {-INFINITY, "-Infinity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberToString(c.x), c.text);
        // String(v) of a parsed value, and the same number inside JSON text.
        EXPECT_EQ(farnook::js::toString(json::value(c.x)), c.text);
        if (std::isfinite(c.x)) {
            EXPECT_EQ(json_text::serialize(json::array{c.x}), std::string("[") + c.text + "]");
        }
    }
    // String([1.5e-7, null, "a", [2e21]]) and JSON.stringify of a record whose values Boost would write as
    // 1.25E1 and 1E21.
    EXPECT_EQ(farnook::js::toString(json_text::parse(R"([1.5e-7,null,"a",[2e21]])")), "1.5e-7,,a,2e+21");
    EXPECT_EQ(
        json_text::serialize(json_text::parse(R"({"a":12.5,"b":1e21,"c":[1e-7,-0,12345678901234567890]})")),
        R"({"a":12.5,"b":1e+21,"c":[1e-7,0,12345678901234567000]})");
    EXPECT_EQ(json_text::serialize(json::string("q\"\\\n\x01\xc3\xa9</")),
              "\"q\\\"\\\\\\n\\u0001\xc3\xa9</\"");
}

TEST(JsText, LoneSurrogateEscapesAreTakenAsJsonParseTakesThem) {
    struct Case {
        const char* text;
        const char* utf8;  // the parsed text as the pages' TextEncoder writes it; or the value's JSON
    };
    const Case cases[] = {
        {R"("\ud83d")", "\xef\xbf\xbd"},
        {R"("a\ud83dz")", "a\xef\xbf\xbdz"},
        {R"("\ude00x")", "\xef\xbf\xbdx"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\ud83d\ud83d\ude00")", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {R"("\uD83D\uDE00\uDBFF")", "\xf0\x9f\x98\x80\xef\xbf\xbd"},
        {R"("\\ud83d")", "\\ud83d"},  // an escaped backslash, no escape
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        boost::system::error_code ec;
        auto v = json_text::parse(c.text, ec);
        ASSERT_FALSE(ec) << ec.message();
        EXPECT_EQ(v.as_string(), c.utf8);
    }
    // Inside a comment message, and after an escaped quote.
    auto comment = json_text::parse(R"({"comment":"cut \ud83d","n":1})");
    EXPECT_EQ(comment.at("comment").as_string(), "cut \xef\xbf\xbd");
    EXPECT_EQ(json_text::parse(R"(["\"\ud800"])").at(0).as_string(), "\"\xef\xbf\xbd");
    // Still not JSON: the repair never makes bad text good.
    for (const char* bad : {R"("\ud83d)", R"("\ud83" )", R"({"a":"\ud800",})", "\"\\ud800\" x"}) {
        boost::system::error_code ec;
        json_text::parse(bad, ec);
        EXPECT_TRUE(ec) << bad;
    }
}

TEST(JsText, NestingIsTakenUpToTheDocumentedBound) {
    auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + "1" + std::string(levels, ']');
    };
    struct Case {
        std::size_t levels;
        bool accepted;
    };
    // JSON.parse takes all of these; the engine takes what fits its bound and refuses the rest cleanly.
    const Case cases[] = {{1, true},
                          {32, true},
                          {33, true},
                          {200, true},
                          {json_text::kMaxDepth, true},
                          {json_text::kMaxDepth + 1, false},
                          {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        boost::system::error_code ec;
        auto v = json_text::parse(nested(c.levels), ec);
        EXPECT_EQ(!ec, c.accepted) << ec.message();
        if (c.accepted) {
            EXPECT_EQ(json_text::serialize(v), nested(c.levels));
        }
    }
    // Objects count the same way.
    std::string objects;
    for (int i = 0; i < 100; ++i) objects += R"({"a":)";
    objects += "1" + std::string(100, '}');
    EXPECT_NO_THROW(json_text::parse(objects));
}

}  // namespace
