#include "common/json_text.h"

#include <boost/json/parse.hpp>
#include <boost/system/system_error.hpp>
#include <charconv>
#include <cmath>

#include "common/js_number.h"

namespace farnook::json_text {
namespace {

void zeroNaNs(boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::double_:
            if (std::isnan(v.get_double())) v.get_double() = 0.0;
            break;
        case boost::json::kind::array:
            for (auto& e : v.get_array()) zeroNaNs(e);
            break;
        case boost::json::kind::object:
            for (auto& e : v.get_object()) zeroNaNs(e.value());
            break;
        default:
            break;
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of the `\uXXXX` escape at text[i], or -1.
long escapedUnit(std::string_view text, std::size_t i) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        int d = hexDigit(text[k]);
        if (d < 0) return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// The text with every escaped lone surrogate inside a string replaced by the escape of U+FFFD; pairs and
// everything else are copied as they are.
std::string replaceLoneSurrogates(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!inString) {
            inString = c == '"';
            out += c;
            ++i;
        } else if (c == '"') {
            inString = false;
            out += c;
            ++i;
        } else if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            ++i;
        } else if (long unit = escapedUnit(text, i); unit >= 0xD800 && unit <= 0xDFFF) {
            long next = unit <= 0xDBFF ? escapedUnit(text, i + 6) : -1;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out.append(text.substr(i, 12));
                i += 12;
            } else {
                out += "\\ufffd";
                i += 6;
            }
        } else {
            out.append(text.substr(i, 2));  // any other escape, so an escaped quote stays inside
            i += 2;
        }
    }
    return out;
}

// Whether the text holds a `\u` escape of a surrogate, paired or not. Boost reports a lone one in more than
// one way ("syntax error" among them), so a failed parse is tried again whenever this holds.
bool hasSurrogateEscape(std::string_view text) {
    for (std::size_t i = text.find("\\u"); i != std::string_view::npos; i = text.find("\\u", i + 2)) {
        if (i + 3 < text.size() && (text[i + 2] == 'd' || text[i + 2] == 'D')) {
            const char c = text[i + 3];
            if ((c >= '8' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) return true;
        }
    }
    return false;
}

void appendString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.substr(start, i - start));
        start = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(s.substr(start));
    out += '"';
}

constexpr double kSafeInteger = 9007199254740992.0;  // 2^53

template <class Integer>
void appendInteger(std::string& out, Integer n) {
    if (std::fabs(static_cast<double>(n)) > kSafeInteger) {
        out += js::numberToString(static_cast<double>(n));
        return;
    }
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

}  // namespace

boost::json::value parse(std::string_view text, boost::system::error_code& ec) {
    boost::json::parse_options options;
    options.max_depth = kMaxDepth;
    boost::json::value v = boost::json::parse(text, ec, {}, options);
    // Rare: only text that holds a lone surrogate pays for a second pass.
    if (ec && hasSurrogateEscape(text)) {
        ec.clear();
        v = boost::json::parse(replaceLoneSurrogates(text), ec, {}, options);
    }
    if (!ec) zeroNaNs(v);
    return v;
}

boost::json::value parse(std::string_view text) {
    boost::system::error_code ec;
    boost::json::value v = parse(text, ec);
    if (ec) throw boost::system::system_error(ec);
    return v;
}

void append(std::string& out, const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::null:
            out += "null";
            break;
        case boost::json::kind::bool_:
            out += v.get_bool() ? "true" : "false";
            break;
        case boost::json::kind::int64:
            appendInteger(out, v.get_int64());
            break;
        case boost::json::kind::uint64:
            appendInteger(out, v.get_uint64());
            break;
        case boost::json::kind::double_:
            out += std::isfinite(v.get_double()) ? js::numberToString(v.get_double()) : "null";
            break;
        case boost::json::kind::string:
            appendString(out, v.get_string());
            break;
        case boost::json::kind::array: {
            out += '[';
            bool first = true;
            for (const auto& e : v.get_array()) {
                if (!first) out += ',';
                first = false;
                append(out, e);
            }
            out += ']';
            break;
        }
        case boost::json::kind::object: {
            out += '{';
            bool first = true;
            for (const auto& e : v.get_object()) {
                if (!first) out += ',';
                first = false;
                appendString(out, e.key());
                out += ':';
                append(out, e.value());
            }
            out += '}';
            break;
        }
    }
}

std::string serialize(const boost::json::value& v) {
    std::string out;
    append(out, v);
    return out;
}

}  // namespace farnook::json_text
