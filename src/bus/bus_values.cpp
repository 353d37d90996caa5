#include "bus/bus_values.h"

#include <boost/json/object.hpp>
#include <cmath>
#include <cstdint>

namespace farnook::bus {

namespace json = boost::json;

json::value numberValue(double d) {
    if (std::isnan(d)) return json::object{{"$number", "NaN"}};
    if (std::isinf(d)) return json::object{{"$number", d > 0 ? "Infinity" : "-Infinity"}};
    if (d == 0 && std::signbit(d)) return json::object{{"$number", "-0"}};
    // Whole numbers as integers, so the text stays short and exact.
    if (d == std::trunc(d) && std::fabs(d) < 9e15) return static_cast<std::int64_t>(d);
    return d;
}

json::value dateValue(std::optional<double> ms) {
    if (!ms || !std::isfinite(*ms)) return json::object{{"$date", nullptr}};
    return json::object{{"$date", numberValue(*ms)}};
}

}  // namespace farnook::bus
