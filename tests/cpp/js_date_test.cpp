// Date conversions must agree with JavaScript's: the expected values come from Node itself.
#include "common/js_date.h"

#include <gtest/gtest.h>

#include <array>
#include <boost/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using farnook::js::toDate;
using farnook::js::toIsoString;

namespace {

std::string runNode(const std::string& env, const std::string& script) {
    std::string command = env + " node -e '" + script + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> buf{};
    while (auto n = fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
    return out;
}

// JSON texts of `timestamp` values as a record may carry them.
const std::vector<std::string> kDates = {R"("2026-12-15T10:20:30.456Z")",
                                         R"("2026-12-15T10:20:30Z")",
                                         R"("2026-12-15T10:20Z")",
                                         R"("2026-12-15T10:20:30.1Z")",
                                         R"("2026-12-15T10:20:30.123456Z")",
                                         R"("2026-12-15")",
                                         R"("2026-12")",
                                         R"("2026")",
                                         R"("2026-12-15T10:20:30+01:00")",
                                         R"("2026-12-15T10:20:30-0530")",
                                         R"("2026-12-15 10:20:30Z")",
                                         R"("2026-12-15t10:20:30z")",
                                         R"("2026-12-15T24:00:00Z")",
                                         R"("2026-12-15T24:00:01Z")",
                                         R"("2019-02-30T00:00:00Z")",
                                         R"("2026-02-29")",
                                         R"("2026-12-32")",
                                         R"("2026-13-01")",
                                         R"("+002026-12-15T00:00:00Z")",
                                         R"("-000001-01-01T00:00:00Z")",
                                         R"("-000000-01-01T00:00:00Z")",
                                         R"("+275760-09-13T00:00:00Z")",
                                         R"("+275760-09-13T00:00:00.001Z")",
                                         R"("2026-12-15T10:20:60Z")",
                                         R"("2026-12-15T10:20:30.Z")",
                                         R"(" 2026-12-15T10:20:30Z")",
                                         R"("2026-12-15T10:20:30Z ")",
                                         R"("abc")",
                                         R"("")",
                                         R"("1969-12-31T23:59:59.999Z")",
                                         R"("0000-01-01T00:00:00Z")",
                                         R"("2026-12-15T10:20:30")",
                                         R"("2026-07-01T12:00")",
                                         R"(1765794030456)",
                                         R"(0)",
                                         R"(-1.9)",
                                         R"(8.64e15)",
                                         R"(8.640000000000001e15)",
                                         R"(1.5)",
                                         R"(-62198755200000)",
                                         R"(253402300800000)"};

// Runs each case in Node and here under the same time zone.
void expectSameAsNode(const char* zone) {
    const char* before = std::getenv("TZ");
    std::string saved = before ? before : "";
    setenv("TZ", zone, 1);
    tzset();
    std::string list;
    for (const auto& v : kDates) list += (list.empty() ? "" : ",") + v;
    std::string out =
        runNode(std::string("TZ=") + zone,
                "for (const v of [" + list +
                    "]) { const d = new Date(v); console.log(isNaN(d) ? \"NaN\" : d.toISOString()); }");
    std::istringstream lines(out);
    for (const auto& text : kDates) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << "node gave no answer for " << text;
        auto value = boost::json::parse(text);
        auto got = toDate(&value);
        EXPECT_EQ(got ? toIsoString(*got) : "NaN", expected) << text << " in " << zone;
    }
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace

TEST(JsDate, DatesMatchNodeInUtc) { expectSameAsNode("UTC"); }

TEST(JsDate, LocalDateTimesMatchNodeInAnotherZone) { expectSameAsNode("America/Sao_Paulo"); }

TEST(JsDate, OnlyTextsAndNumbersAreDates) {
    for (const char* text : {"null", "true", "false", "[]", "{}", "[1]"}) {
        auto value = boost::json::parse(text);
        EXPECT_FALSE(toDate(&value)) << text;
    }
    EXPECT_FALSE(toDate(nullptr));
}

TEST(JsDate, IsoTextOfUsualTimesHas24Characters) {
    EXPECT_EQ(toIsoString(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(toIsoString(1765794030456).size(), 24u);
}
