#pragma once
// JSON text from outside (rig messages, the realtime service, the local data service, the pages) read into
// values that match what the pages' JSON.parse gives for the same text, and values written back as the
// pages' JSON.stringify writes them.
#include <boost/json/value.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace farnook::json_text {

// The deepest nesting of arrays and objects taken (JSON.parse has no limit of its own; a rig message
// needs a handful of levels). The parser keeps its levels on the heap; what walks a value afterwards
// (freeing it, writing it out) recurses once per level, so this bound keeps that within a thread's stack
// (about 200 bytes a level against the 8 MiB of a thread).
inline constexpr std::size_t kMaxDepth = 1000;

// boost::json::parse up to kMaxDepth levels, then:
// - a `\u` escape of a lone UTF-16 surrogate (what JSON.stringify writes for a text cut inside an emoji)
//   is taken as JSON.parse takes it; the value's UTF-8 text holds U+FFFD in its place, as the pages'
//   TextEncoder would write it;
// - every NaN turned into 0. A zero with an exponent past the double range ("0e999") is 0 in JavaScript,
//   but this Boost gives 0 times infinity: NaN, which is no JSON value at all and would make the record's
//   own text unreadable once serialized again. Valid JSON text has no other way to give NaN.
boost::json::value parse(std::string_view text, boost::system::error_code& ec);
boost::json::value parse(std::string_view text);  // throws boost::system::system_error

// JSON.stringify(v): numbers in JavaScript's form (12.5, 1e+21; not Boost's 1.25E1), integers beyond
// 2^53 as the double JavaScript reads them as, a non-finite number as null.
std::string serialize(const boost::json::value& v);
void append(std::string& out, const boost::json::value& v);

}  // namespace farnook::json_text
