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

// Builds the message from rows given one after the other, names.size() values each (the time first).
boost::json::object makeColumnSet(std::span<const std::string_view> names, std::span<const double> rows);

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

// The event frame {"v", "event", "payload": members + {"data": data}} when `data` is a column set, else
// nothing. The columns cross packed: the set's member `packing` says per column how ("f64"; ["i32", d] and
// ["i16", d], integers to divide by 10^d; ["const", v], no bytes), each column's bytes padded to a multiple
// of 8. A column is packed only where every value comes back exactly. Text form (binary false): the packed
// bytes as base64 in the set's member `base64`. Binary form: [u32 LE length L][L bytes of the JSON event
// frame][zero padding to a multiple of 8][packed bytes].
std::optional<std::string> columnsFrame(int version, const std::string& event, boost::json::object members,
                                        const boost::json::value& data, bool binary);

}  // namespace farnook::bridge
