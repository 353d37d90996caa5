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

// x.toFixed(digits) for 0 <= digits <= 20: exact decimal value of the double, ties away from zero,
// "NaN", "Infinity", "-Infinity"; |x| >= 1e21 falls back to the shortest round-trip form.
std::string toFixed(double x, int digits);

}  // namespace farnook::js
