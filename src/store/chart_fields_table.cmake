# Writes the engine's history arrays and recorded fields from the pages' parameter table
# (ui/src/charts/parameterFields.json), so that the engine and the pages read one list.
#   cmake -DTABLE=parameterFields.json -DOUT=chart_fields_table.cpp -P chart_fields_table.cmake
file(READ "${TABLE}" table)
string(JSON parameters GET "${table}" chartParameters)
string(JSON departures GET "${table}" departures)
string(JSON history GET "${table}" historyArrays)
string(JSON recorded GET "${table}" recordedFields)

# A member of a parameter's departures, or the fallback when it has none.
function(departure out key member fallback)
  string(JSON value ERROR_VARIABLE missing GET "${departures}" "${key}" "${member}")
  if(missing)
    set(value "${fallback}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The array and recorded field of every parameter, by the same rules as historyArrayOf and historySourceOf;
# its unit entry as unitEntryOf has it.
string(JSON parameter_count LENGTH "${parameters}")
math(EXPR last "${parameter_count} - 1")
foreach(i RANGE ${last})
  string(JSON key GET "${parameters}" ${i} 0)
  string(JSON long_name GET "${parameters}" ${i} 1)
  string(REPLACE "-" "_" underscore "${key}")
  departure(array "${key}" historyArray "${underscore}_array")
  departure(record_field "${key}" recordField "${underscore}")
  departure(source "${key}" historySource "${record_field}")
  departure(unit_entry "${key}" unitEntry "${underscore}")
  if(DEFINED source_of_${array})
    message(FATAL_ERROR "${TABLE}: two parameters have the history array ${array}")
  endif()
  set(source_of_${array} "${source}")
  list(APPEND parameter_arrays "${array}")
  set(parameter_row_${i} "{\"${key}\", \"${long_name}\", \"${unit_entry}\", ")
endforeach()

string(JSON history_count LENGTH "${history}")
if(NOT history_count EQUAL parameter_count)
  message(FATAL_ERROR "${TABLE}: ${history_count} history arrays for ${parameter_count} parameters")
endif()
set(chart_rows "")
math(EXPR last "${history_count} - 1")
foreach(i RANGE ${last})
  string(JSON array GET "${history}" ${i})
  if(NOT DEFINED source_of_${array})
    message(FATAL_ERROR "${TABLE}: history array ${array} is no parameter's, or is listed twice")
  endif()
  string(APPEND chart_rows "    {\"${array}\", \"${source_of_${array}}\"},\n")
  unset(source_of_${array})
  set(array_position_${array} ${i})
endforeach()

set(parameter_rows "")
math(EXPR last "${parameter_count} - 1")
foreach(i RANGE ${last})
  list(GET parameter_arrays ${i} array)
  string(APPEND parameter_rows "    ${parameter_row_${i}}${array_position_${array}}},\n")
endforeach()

set(recorded_rows "")
string(JSON recorded_count LENGTH "${recorded}")
math(EXPR last "${recorded_count} - 1")
foreach(i RANGE ${last})
  string(JSON field GET "${recorded}" ${i})
  if(DEFINED recorded_${field})
    message(FATAL_ERROR "${TABLE}: recorded field ${field} is listed twice")
  endif()
  set(recorded_${field} TRUE)
  string(APPEND recorded_rows "    \"${field}\",\n")
endforeach()

file(WRITE "${OUT}.tmp" "// Generated from ui/src/charts/parameterFields.json by src/store/chart_fields_table.cmake.
#include \"store/chart_fields.h\"

namespace farnook::store {

static_assert(kChartArrayCount == ${history_count}, \"kChartArrayCount differs from the parameter table\");
static_assert(kRecordedFieldCount == ${recorded_count}, \"kRecordedFieldCount differs from the parameter table\");

const std::array<ChartArray, kChartArrayCount> kChartArrays = {{
${chart_rows}}};

const std::array<std::string_view, kRecordedFieldCount> kRecordedFields = {
${recorded_rows}};

const std::array<ChartParameter, kChartArrayCount> kChartParameters = {{
${parameter_rows}}};

}  // namespace farnook::store
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
