#pragma once
// The parameter definition table's built-in units, as the pages have them (generated at build time from
// ui/src/charts/unitTable.ts by unit_table.mjs): English and Metric labels and the conversion from the
// received value to the Metric one.
#include <string_view>
#include <vector>

namespace farnook::exporting {

struct UnitEntry {
    std::string_view name;     // entry name, e.g. measured_depth
    std::string_view english;  // label in the English unit system (the values as received)
    std::string_view metric;   // label in the Metric unit system
    double factor;             // Metric value = (received + offset) × factor, as the pages convert
    double offset;
};

extern const std::vector<UnitEntry> kUnitEntries;

// The entry of that name, or nullptr.
const UnitEntry* findUnitEntry(std::string_view name);

}  // namespace farnook::exporting
