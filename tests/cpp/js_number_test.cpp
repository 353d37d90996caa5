// The engine's number conversions must agree with JavaScript's: the expected values come from Node itself.
#include "common/js_number.h"

#include <gtest/gtest.h>

#include <array>
#include <boost/json.hpp>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using farnook::js::toFixed;
using farnook::js::toNumber;

namespace {

std::string runNode(const std::string& script) {
    std::string command = "node -e '" + script + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> buf{};
    while (auto n = fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
    return out;
}

// JSON texts of values as the pages would hold them after parsing a record.
const std::vector<std::string> kValues = {
    R"("12")",   R"(" 12.5 ")", R"("")",          R"("  ")",       R"("-999.25")",  R"("1e3")",
    R"("0x1F")", R"("0b101")",  R"("0o17")",      R"("abc")",      R"("12abc")",    R"(".5")",
    R"("5.")",   R"("+7")",     R"("-Infinity")", R"("Infinity")", R"("infinity")", R"("1e400")",
    R"("-0")",   R"("1_000")",  R"("١٢")",        R"(true)",       R"(false)",      R"(null)",
    R"(42)",     R"(-0.5)",     R"([])",          R"([7])",        R"({})",         R"("\t\n 3 \r")",
    R"("0x")",   R"("--1")",    R"("1e")",        R"("e5")"};

const std::vector<double> kFixedInputs = {-999.25, 123.56,   0.125,  -0.125, 1.005, 2.5,        -2.5,
                                          0.0,     -0.0,     -0.001, 1e20,   1e21,  123.45,     -5.0,
                                          99.995,  0.000001, 1.45,   8.345,  -1.55, 1234567.891};

}  // namespace

TEST(JsNumber, NumberOfValuesMatchesNode) {
    std::string list;
    for (const auto& v : kValues) list += (list.empty() ? "" : ",") + v;
    // NaN and infinities do not survive JSON: print each result as text.
    std::string out = runNode("for (const v of [" + list + "]) console.log(String(Number(v)))");
    std::istringstream lines(out);
    for (const auto& text : kValues) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << "node gave no answer for " << text;
        double got = toNumber(boost::json::parse(text));
        std::string gotText = std::isnan(got)   ? "NaN"
                              : std::isinf(got) ? (got < 0 ? "-Infinity" : "Infinity")
                                                : "";
        if (gotText.empty()) {
            EXPECT_DOUBLE_EQ(got, std::stod(expected)) << text;
        } else {
            EXPECT_EQ(gotText, expected) << text;
        }
    }
}

TEST(JsNumber, AbsentValueIsNaN) { EXPECT_TRUE(std::isnan(toNumber(nullptr))); }

TEST(JsNumber, ToFixedMatchesNode) {
    for (int digits : {0, 1, 2, 3}) {
        std::string list;
        for (double x : kFixedInputs) {
            std::ostringstream s;
            s.precision(17);
            s << x;
            list += (list.empty() ? "" : ",") + (x == 0 && std::signbit(x) ? std::string("-0") : s.str());
        }
        std::string out =
            runNode("for (const v of [" + list + "]) console.log(v.toFixed(" + std::to_string(digits) + "))");
        std::istringstream lines(out);
        for (double x : kFixedInputs) {
            std::string expected;
            ASSERT_TRUE(std::getline(lines, expected));
            EXPECT_EQ(toFixed(x, digits), expected) << x << " with " << digits << " digits";
        }
    }
}

TEST(JsNumber, ToFixedOfNonFiniteValues) {
    EXPECT_EQ(toFixed(std::nan(""), 2), "NaN");
    EXPECT_EQ(toFixed(INFINITY, 1), "Infinity");
    EXPECT_EQ(toFixed(-INFINITY, 1), "-Infinity");
}
