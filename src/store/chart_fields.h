#pragma once
// The fields of a well record that the local databases know: the fields a recorded record copies, and the
// chartable values in the order of the history result's arrays.
#include <array>
#include <boost/json/value.hpp>
#include <string_view>

namespace farnook::store {

struct ChartArray {
    std::string_view array;  // name in the history result, e.g. hole_depth_array
    std::string_view field;  // recorded field it is built from, e.g. measured_depth
};

constexpr std::size_t kChartArrayCount = 196;
extern const std::array<ChartArray, kChartArrayCount> kChartArrays;

// A chartable parameter in the catalogue's index order: its key (`hook-load`), long name, the unit entry
// its units come from, and the position of its values in kChartArrays (and in the stored chart column).
struct ChartParameter {
    std::string_view key;
    std::string_view longName;
    std::string_view unitEntry;
    std::size_t array;
};
extern const std::array<ChartParameter, kChartArrayCount> kChartParameters;

constexpr std::size_t kRecordedFieldCount = 244;
// In the order a recorded record is built (createdAt, timestamp and marker included).
extern const std::array<std::string_view, kRecordedFieldCount> kRecordedFields;

// A chart value: the field as a number; not a number or zero gives 0, the null value -999.25 stays.
double chartValue(const boost::json::value* field);

}  // namespace farnook::store
