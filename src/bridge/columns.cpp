#include "bridge/columns.h"

#include <algorithm>
#include <bit>
#include <boost/json.hpp>
#include <cstring>
#include <stdexcept>

#include "common/base64.h"
#include "common/huge_pages.h"

namespace farnook::bridge {
namespace json = boost::json;
namespace {

static_assert(std::endian::native == std::endian::little, "columns are sent as little-endian doubles");

const json::object* columnSetObject(const json::value& message) {
    if (!message.is_object()) return nullptr;
    const auto* set =
        message.get_object().if_contains(json::string_view(kColumnsKey.data(), kColumnsKey.size()));
    return set && set->is_object() ? &set->get_object() : nullptr;
}

}  // namespace

json::object makeColumnSet(std::span<const std::string_view> names, std::span<const double> rows) {
    const std::size_t width = names.size();
    if (width == 0 || rows.size() % width != 0) throw std::invalid_argument("rows do not match the names");
    const std::size_t n = rows.size() / width;
    json::array list;
    list.reserve(width);
    for (auto name : names) list.emplace_back(json::string_view(name.data(), name.size()));
    json::string bytes;
    bytes.reserve(rows.size() * sizeof(double));
    common::adviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(rows.size() * sizeof(double));
    // Rows to columns, eight rows at a time, so that each column gets whole cache lines.
    constexpr std::size_t kBlock = 8;
    double block[kBlock];
    for (std::size_t first = 0; first < n; first += kBlock) {
        const std::size_t count = std::min(kBlock, n - first);
        for (std::size_t c = 0; c < width; ++c) {
            for (std::size_t k = 0; k < count; ++k) block[k] = rows[(first + k) * width + c];
            std::memcpy(bytes.data() + (c * n + first) * sizeof(double), block, count * sizeof(double));
        }
    }
    json::object set{{"names", std::move(list)}, {"length", n}};
    set["bytes"] = std::move(bytes);
    return json::object{{kColumnsKey, std::move(set)}};
}

std::vector<double> ColumnSetView::column(std::size_t i) const {
    std::vector<double> out(length);
    std::memcpy(out.data(), bytes.data() + i * length * sizeof(double), length * sizeof(double));
    return out;
}

std::optional<ColumnSetView> findColumnSet(const json::value& message) {
    const json::object* set = columnSetObject(message);
    if (!set) return std::nullopt;
    const auto *names = set->if_contains("names"), *length = set->if_contains("length"),
               *bytes = set->if_contains("bytes");
    if (!names || !names->is_array() || names->get_array().empty() || !length || !bytes ||
        !bytes->is_string())
        return std::nullopt;
    for (const auto& name : names->get_array())
        if (!name.is_string()) return std::nullopt;
    boost::system::error_code ec;
    const auto n = length->to_number<std::uint64_t>(ec);
    const std::size_t columns = names->get_array().size();
    if (ec || n > bytes->get_string().size() / sizeof(double) / columns ||
        bytes->get_string().size() != columns * n * sizeof(double))
        return std::nullopt;
    return ColumnSetView{&names->get_array(), static_cast<std::size_t>(n), bytes->get_string()};
}

std::optional<std::string> columnsFrame(int version, const std::string& event, json::object members,
                                        const json::value& data, bool binary) {
    auto view = findColumnSet(data);
    if (!view) return std::nullopt;
    json::object set{{"names", *view->names}, {"length", view->length}};
    if (!binary) set["base64"] = common::base64Encode(view->bytes);
    members["data"] = json::object{{kColumnsKey, std::move(set)}};
    const std::string text =
        json::serialize(json::object{{"v", version}, {"event", event}, {"payload", std::move(members)}});
    if (!binary) return text;
    const auto textLength = static_cast<std::uint32_t>(text.size());
    const std::size_t start = (4 + text.size() + 7) / 8 * 8;
    std::string frame;
    frame.reserve(start + view->bytes.size());
    common::adviseHugePages(frame.data(), frame.capacity());
    frame.append(reinterpret_cast<const char*>(&textLength), 4);  // little-endian, as asserted above
    frame.append(text);
    frame.append(start - frame.size(), '\0');
    frame.append(view->bytes.data(), view->bytes.size());
    return frame;
}

}  // namespace farnook::bridge
