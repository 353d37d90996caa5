#include "store/chart_fields.h"

#include <cmath>

#include "common/js_number.h"

namespace farnook::store {

// kChartArrays and kRecordedFields are generated from the pages' parameter table (chart_fields_table.cmake).

double chartValue(const boost::json::value* field) {
    const double v = js::toNumber(field);
    return std::isnan(v) || v == 0 ? 0.0 : v;
}

}  // namespace farnook::store
