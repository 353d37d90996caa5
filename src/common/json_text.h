#pragma once
// JSON text from outside (rig messages, the realtime service, the local data service, the pages) read into
// values that match what the pages' JSON.parse gives for the same text.
#include <boost/json/value.hpp>
#include <boost/system/error_code.hpp>
#include <string_view>

namespace farnook::json_text {

// boost::json::parse, then every NaN turned into 0. A zero with an exponent past the double range
// ("0e999") is 0 in JavaScript, but this Boost gives 0 times infinity: NaN, which is no JSON value at
// all and would make the record's own text unreadable once serialized again. Valid JSON text has no
// other way to give NaN.
boost::json::value parse(std::string_view text, boost::system::error_code& ec);
boost::json::value parse(std::string_view text);  // throws boost::system::system_error

}  // namespace farnook::json_text
