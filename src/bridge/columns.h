#pragma once
// Column sets: large numeric results (the history series) carried as Float64 columns, never as JSON point
// objects. Inside the process a column set is a bus message of the form
//   {"$columns": {"names": [time, value names...], "length": n, "bytes": <raw>}}
// where `bytes` holds names.size() columns of n little-endian doubles, one column after the other, the
// first being the time column shared by all values. The raw bytes never reach JSON text: the bridge sends
// a message holding a column set as a binary frame (browser backend) or with the bytes in base64
// (WebKitGTK). docs/bridge.md gives both forms.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace farnook::bridge {

constexpr std::string_view kColumnsKey = "$columns";

// Builds the message: `time` and every value column must have the same length.
boost::json::object makeColumnSet(std::string_view timeName, std::span<const double> time,
                                  std::span<const std::string_view> valueNames,
                                  std::span<const std::vector<double>> values);

// A column set found in a message, checked: names are texts, bytes match names x length.
struct ColumnSetView {
    const boost::json::array* names = nullptr;
    std::size_t length = 0;
    std::string_view bytes;
    // Column `i` (0 is the time column), copied out.
    std::vector<double> column(std::size_t i) const;
};
// The column set `message` is, or nothing when it is none or malformed (then it stays plain JSON).
std::optional<ColumnSetView> findColumnSet(const boost::json::value& message);

// The event frame for a payload whose `data` member may be a column set.
// Text form: the bytes as base64 in the member `base64`. Nothing when `data` holds no column set.
std::optional<std::string> columnsTextFrame(int version, const std::string& event,
                                            const boost::json::value& payload);
// Binary form: [u32 LE length L][L bytes of the JSON event frame][zero padding to a multiple of 8][bytes],
// so the bytes start at the first multiple of 8 at or after 4 + L and can be read in place as doubles.
std::optional<std::string> columnsBinaryFrame(int version, const std::string& event,
                                              const boost::json::value& payload);

}  // namespace farnook::bridge
