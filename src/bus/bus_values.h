#pragma once
// Values a native worker posts on the bus that JSON has no form for. Pages read bus messages in a tagged
// form (docs/bridge.md, "Bus values"): plain JSON means itself, and these tags give a page a Date, NaN,
// an infinity or -0, as a post from another page would.
#include <boost/json/value.hpp>
#include <optional>

namespace farnook::bus {

// A point in time, milliseconds since 1970: a Date on the page; no time gives an invalid Date.
boost::json::value dateValue(std::optional<double> ms);
// Any double: a plain number when JSON can hold it exactly, else {"$number": "NaN" / "Infinity" / ...}.
boost::json::value numberValue(double d);

}  // namespace farnook::bus
