#include "bridge/columns.h"

#include <algorithm>
#include <bit>
#include <boost/json.hpp>
#include <cmath>
#include <cstdint>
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

// How one column crosses the bridge: doubles; one value for the whole column; or whole numbers r, each sent
// as r - base in 1 to 4 bytes, standing for r / 10^decimals. The integer form is used only when that
// division, in double arithmetic as the page does it, gives every value back exactly.
struct Packing {
    enum Kind { F64, Const, Scaled } kind = F64;
    double value = 0;  // Const
    int decimals = 0, width = 0;
    std::int64_t base = 0;
    json::array describe() const {
        if (kind == Const) return {"const", value};
        if (kind == F64) return {"f64"};
        return {"u" + std::to_string(width * 8), decimals, base};
    }
};

constexpr double kPowersOfTen[] = {1, 10, 100, 1000, 10000};
constexpr int kMostDecimals = 4;
constexpr double kInt32Bound = 2147483647.0;

// The whole number `x * 10^d` stands for, when there is one within the int32 range.
bool scaled(double x, int d, std::int64_t& out) {
    const double t = x * kPowersOfTen[d];
    if (!(t > -kInt32Bound && t < kInt32Bound)) return false;
    const auto r = static_cast<std::int64_t>(t + (t < 0 ? -0.5 : 0.5));
    if (static_cast<double>(r) / kPowersOfTen[d] != x) return false;
    out = r;
    return true;
}

// The column's bytes need not be aligned for doubles: values are loaded by copy.
double at(const char* column, std::size_t i) {
    double x;
    std::memcpy(&x, column + i * sizeof x, sizeof x);
    return x;
}

// Appends column `v` of n doubles to `out` in its smallest exact form, padded to a multiple of 8 bytes.
// `whole` is room for n numbers, kept between columns.
Packing packColumn(const char* v, std::size_t n, std::vector<std::int64_t>& whole, std::string& out) {
    Packing p;
    auto pad = [&] { out.append((8 - out.size() % 8) % 8, '\0'); };
    auto asDoubles = [&] {
        out.append(v, n * sizeof(double));
        return p;
    };
    if (n == 0) return p;
    bool same = std::isfinite(at(v, 0));
    for (std::size_t i = 1; same && i < n; ++i)
        same = std::memcmp(v, v + i * sizeof(double), sizeof(double)) == 0;
    if (same) {
        p.kind = Packing::Const;
        p.value = at(v, 0);
        return p;
    }
    // A value exact with d decimals is exact with more (r becomes 10 r): the fewest decimals that do for
    // every value, found in one pass.
    whole.resize(n);
    int d = 0;
    std::int64_t low = 0, high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = at(v, i);
        if (x == 0 && std::signbit(x)) return asDoubles();
        std::int64_t r;
        while (!scaled(x, d, r)) {
            if (++d > kMostDecimals) return asDoubles();
            for (std::size_t k = 0; k < i; ++k) whole[k] *= 10;
            low *= 10, high *= 10;
        }
        if (std::fabs(static_cast<double>(low)) >= kInt32Bound ||
            std::fabs(static_cast<double>(high)) >= kInt32Bound)
            return asDoubles();
        whole[i] = r;
        low = i == 0 ? r : std::min(low, r);
        high = i == 0 ? r : std::max(high, r);
    }
    const auto span = static_cast<std::uint64_t>(high - low);
    p.kind = Packing::Scaled;
    p.decimals = d;
    p.base = low;
    p.width = span < (1u << 8) ? 1 : span < (1u << 16) ? 2 : span < (1u << 24) ? 3 : 4;
    const std::size_t start = out.size();
    out.resize(start + n * static_cast<std::size_t>(p.width));
    char* to = out.data() + start;
    for (std::size_t i = 0; i < n; ++i, to += p.width) {
        const auto u = static_cast<std::uint32_t>(whole[i] - low);  // little-endian, as asserted above
        std::memcpy(to, &u, static_cast<std::size_t>(p.width));
    }
    pad();
    return p;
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
    const std::size_t n = view->length, count = view->names->size();
    const char* values = view->bytes.data();
    std::string packed;
    packed.reserve(view->bytes.size());  // at most the doubles themselves
    common::adviseHugePages(packed.data(), packed.capacity());
    std::vector<std::int64_t> whole;
    json::array describe;
    describe.reserve(count);
    for (std::size_t c = 0; c < count; ++c)
        describe.push_back(packColumn(values + c * n * sizeof(double), n, whole, packed).describe());

    json::object set{{"names", *view->names}, {"length", n}, {"packing", std::move(describe)}};
    if (!binary) set["base64"] = common::base64Encode(packed);
    members["data"] = json::object{{kColumnsKey, std::move(set)}};
    const std::string text =
        json::serialize(json::object{{"v", version}, {"event", event}, {"payload", std::move(members)}});
    if (!binary) return text;
    const auto textLength = static_cast<std::uint32_t>(text.size());
    const std::size_t start = (4 + text.size() + 7) / 8 * 8;
    std::string frame;
    frame.reserve(start + packed.size());
    common::adviseHugePages(frame.data(), frame.capacity());
    frame.append(reinterpret_cast<const char*>(&textLength), 4);  // little-endian, as asserted above
    frame.append(text);
    frame.append(start - frame.size(), '\0');
    frame.append(packed);
    return frame;
}

}  // namespace farnook::bridge
