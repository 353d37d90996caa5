#pragma once
// Date conversions that give what the pages' JavaScript gives (new Date(x), Date.prototype.toISOString),
// so stored times and the instants on chart axes agree between the engine and the pages.
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace farnook::js {

// Milliseconds since 1970-01-01T00:00:00Z, as a JavaScript time value (a whole number within ±8.64e15).
using TimeValue = double;

// new Date(text) for the ISO-8601 forms: YYYY, YYYY-MM, YYYY-MM-DD (UTC), optionally followed by
// T or a space, HH:mm, :ss, .fraction (any length, cut to milliseconds) and Z or ±HH:mm / ±HHmm; a date-time
// without a zone is local time. Six-digit signed years, "24:00" and days 29-31 rolling into the next month
// behave as in V8. Other texts (V8's legacy forms too) give nothing.
std::optional<TimeValue> parseIsoDate(std::string_view text);

// new Date(ms): TimeClip (whole milliseconds toward zero; nothing beyond ±8.64e15 or for NaN).
std::optional<TimeValue> timeClip(double ms);

// "Converted to a date" for a record field: a text is parsed, a number is a time value. Absent, null,
// booleans, arrays and objects give nothing: a record must carry a real time to be kept.
std::optional<TimeValue> toDate(const boost::json::value* v);

// Date.prototype.toISOString: YYYY-MM-DDTHH:mm:ss.sssZ (24 characters for years 0 to 9999, else ±YYYYYY).
std::string toIsoString(TimeValue t);

// The current time as a time value.
TimeValue now();

}  // namespace farnook::js
