#pragma once
// Number conversions that give exactly what the pages' JavaScript gives, so the engine and the pages agree.
#include <boost/json/value.hpp>
#include <string>
#include <string_view>

namespace farnook::js {

// Number(x): numbers as they are, texts parsed as JavaScript does (blanks trimmed, "" is 0, "0x1f",
// "Infinity"), true 1, false 0, null 0; absent (nullptr), objects and unparsable texts give NaN.
double toNumber(const boost::json::value* v);
double toNumber(const boost::json::value& v);
double stringToNumber(std::string_view text);

// String(x) for a number: the shortest digits that read back as x, in JavaScript's layout ("12.5",
// "1e+21", "1.5e-7", "-0" as "0", "NaN", "Infinity").
std::string numberToString(double x);

// String(v) of a parsed JSON value: texts as they are, numbers as numberToString, true/false/null as
// words, an object "[object Object]", an array its elements' texts joined by commas (null as nothing).
std::string toString(const boost::json::value& v);

// x.toFixed(digits) for 0 <= digits <= 20: exact decimal value of the double, ties away from zero,
// "NaN", "Infinity", "-Infinity"; |x| >= 1e21 falls back to the shortest round-trip form.
std::string toFixed(double x, int digits);

}  // namespace farnook::js
