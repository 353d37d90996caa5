#include "bridge/columns.h"

#include <bit>
#include <boost/json.hpp>
#include <cstring>
#include <stdexcept>

#include "common/base64.h"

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

// The payload with its `data` column set replaced by `set` (names and length, and the bytes' form).
std::string frameWith(int version, const std::string& event, const json::object& payload, json::object set) {
    json::object copy;
    copy.reserve(payload.size());
    for (const auto& member : payload)
        if (member.key() != "data") copy.emplace(member.key(), member.value());
    copy["data"] = json::object{{kColumnsKey, std::move(set)}};
    return json::serialize(json::object{{"v", version}, {"event", event}, {"payload", std::move(copy)}});
}

std::optional<ColumnSetView> payloadColumns(const json::value& payload) {
    if (!payload.is_object()) return std::nullopt;
    const auto* data = payload.get_object().if_contains("data");
    return data ? findColumnSet(*data) : std::nullopt;
}

}  // namespace

json::object makeColumnSet(std::string_view timeName, std::span<const double> time,
                           std::span<const std::string_view> valueNames,
                           std::span<const std::vector<double>> values) {
    if (valueNames.size() != values.size())
        throw std::invalid_argument("a column set needs a name per column");
    const std::size_t n = time.size(), columnBytes = n * sizeof(double);
    json::array names;
    names.reserve(values.size() + 1);
    names.emplace_back(json::string_view(timeName.data(), timeName.size()));
    json::string bytes;
    bytes.resize((values.size() + 1) * columnBytes);
    std::memcpy(bytes.data(), time.data(), columnBytes);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].size() != n) throw std::invalid_argument("the columns of a set differ in length");
        names.emplace_back(json::string_view(valueNames[i].data(), valueNames[i].size()));
        std::memcpy(bytes.data() + (i + 1) * columnBytes, values[i].data(), columnBytes);
    }
    json::object set{{"names", std::move(names)}, {"length", n}};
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

std::optional<std::string> columnsTextFrame(int version, const std::string& event,
                                            const json::value& payload) {
    auto view = payloadColumns(payload);
    if (!view) return std::nullopt;
    json::object set{{"names", *view->names}, {"length", view->length}};
    set["base64"] = common::base64Encode(view->bytes);
    return frameWith(version, event, payload.get_object(), std::move(set));
}

std::optional<std::string> columnsBinaryFrame(int version, const std::string& event,
                                              const json::value& payload) {
    auto view = payloadColumns(payload);
    if (!view) return std::nullopt;
    const std::string text = frameWith(version, event, payload.get_object(),
                                       json::object{{"names", *view->names}, {"length", view->length}});
    const auto textLength = static_cast<std::uint32_t>(text.size());
    const std::size_t start = (4 + text.size() + 7) / 8 * 8;
    std::string frame(start + view->bytes.size(), '\0');
    std::memcpy(frame.data(), &textLength, 4);  // little-endian, as asserted above
    std::memcpy(frame.data() + 4, text.data(), text.size());
    std::memcpy(frame.data() + start, view->bytes.data(), view->bytes.size());
    return frame;
}

}  // namespace farnook::bridge
