#include "common/js_number.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace farnook::js {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isJsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    // JavaScript also trims U+00A0, U+FEFF and the Unicode space separators.
    auto strip = [](std::string_view& t, bool front) {
        static constexpr std::string_view multi[] = {"\xC2\xA0",     "\xEF\xBB\xBF", "\xE2\x80\xA8",
                                                     "\xE2\x80\xA9", "\xE3\x80\x80", "\xE2\x80\xAF",
                                                     "\xE2\x81\x9F", "\xE1\x9A\x80"};
        for (;;) {
            if (t.empty()) return;
            unsigned char c = front ? t.front() : t.back();
            if (isJsSpace(c)) {
                front ? t.remove_prefix(1) : t.remove_suffix(1);
                continue;
            }
            bool removed = false;
            for (auto m : multi) {
                if (front ? t.starts_with(m) : t.ends_with(m)) {
                    front ? t.remove_prefix(m.size()) : t.remove_suffix(m.size());
                    removed = true;
                    break;
                }
            }
            // U+2000..U+200A
            if (!removed && t.size() >= 3) {
                std::string_view e = front ? t.substr(0, 3) : t.substr(t.size() - 3);
                if (e[0] == '\xE2' && e[1] == '\x80' && static_cast<unsigned char>(e[2]) >= 0x80 &&
                    static_cast<unsigned char>(e[2]) <= 0x8A) {
                    front ? t.remove_prefix(3) : t.remove_suffix(3);
                    removed = true;
                }
            }
            if (!removed) return;
        }
    };
    strip(s, true);
    strip(s, false);
    return s;
}

double parseRadix(std::string_view digits, int radix) {
    if (digits.empty()) return kNaN;
    double value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            d = c - 'A' + 10;
        else
            return kNaN;
        if (d >= radix) return kNaN;
        value = value * radix + d;
    }
    return value;
}

}  // namespace

double stringToNumber(std::string_view text) {
    std::string_view s = trim(text);
    if (s.empty()) return 0;
    if (s.size() > 2 && s[0] == '0') {
        char p = static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
        if (p == 'x') return parseRadix(s.substr(2), 16);
        if (p == 'o') return parseRadix(s.substr(2), 8);
        if (p == 'b') return parseRadix(s.substr(2), 2);
    }
    std::string_view body = s;
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == "Infinity") return negative ? -INFINITY : INFINITY;
    // Decimal literal: digits [. digits] [e[+-]digits], at least one digit in the mantissa.
    std::size_t i = 0, mantissaDigits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++mantissaDigits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return kNaN;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        std::size_t expStart = j;
        while (j < body.size() && std::isdigit(static_cast<unsigned char>(body[j]))) ++j;
        if (j == expStart) return kNaN;
        i = j;
    }
    if (i != body.size()) return kNaN;
    double value = 0;
    std::string copy(body);  // from_chars does not take a leading '.' in every library; strtod does
    if (copy[0] == '.') copy.insert(copy.begin(), '0');
    auto [ptr, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
    if (ec == std::errc::result_out_of_range) {
        value = std::strtod(copy.c_str(), nullptr);  // gives 0 or HUGE_VAL as JavaScript does
    } else if (ec != std::errc() || ptr != copy.data() + copy.size()) {
        return kNaN;
    }
    return negative ? -value : value;
}

double toNumber(const boost::json::value* v) {
    if (!v) return kNaN;
    return toNumber(*v);
}

double toNumber(const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::double_:
            return v.get_double();
        case boost::json::kind::int64:
            return static_cast<double>(v.get_int64());
        case boost::json::kind::uint64:
            return static_cast<double>(v.get_uint64());
        case boost::json::kind::bool_:
            return v.get_bool() ? 1 : 0;
        case boost::json::kind::null:
            return 0;
        case boost::json::kind::string:
            return stringToNumber(std::string_view(v.get_string()));
        case boost::json::kind::array: {
            const auto& a = v.get_array();
            if (a.empty()) return 0;
            if (a.size() == 1 && !a[0].is_array() && !a[0].is_object()) return toNumber(a[0]);
            return kNaN;
        }
        default:
            return kNaN;
    }
}

std::string toFixed(double x, int digits) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
    if (std::fabs(x) >= 1e21) {
        char buf[64];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, x);
        return std::string(buf, p);
    }
    bool negative = x < 0;
    double a = std::fabs(x);
    // glibc prints the exact decimal expansion; 80 places reach far past any tie position.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.80f", a);
    std::string s(buf);
    auto dot = s.find('.');
    std::string intPart = s.substr(0, dot);
    std::string frac = s.substr(dot + 1);
    std::string kept = intPart + frac.substr(0, static_cast<std::size_t>(digits));
    bool roundUp = frac[static_cast<std::size_t>(digits)] >= '5';  // ties go up: the larger n
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    std::string out;
    std::size_t intLen = kept.size() - static_cast<std::size_t>(digits);
    out = kept.substr(0, intLen);
    if (digits > 0) out += "." + kept.substr(intLen);
    // (-0).toFixed(2) is "0.00", but (-0.001).toFixed(2) is "-0.00".
    if (negative && x != 0) out.insert(out.begin(), '-');
    return out;
}

std::string numberToString(double x) {
    if (std::isnan(x)) return "NaN";
    if (x == 0) return "0";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    // The shortest round-trip digits, read off the scientific form "d.ddde±x".
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // x = 0.digits * 10^n
    std::string out = x < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += n - 1 < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

std::string toString(const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::string:
            return std::string(v.get_string());
        case boost::json::kind::object:
            return "[object Object]";
        case boost::json::kind::array: {
            std::string text;
            bool first = true;
            for (const auto& e : v.get_array()) {
                if (!first) text += ',';
                first = false;
                if (!e.is_null()) text += toString(e);
            }
            return text;
        }
        case boost::json::kind::bool_:
            return v.get_bool() ? "true" : "false";
        case boost::json::kind::null:
            return "null";
        default:
            return numberToString(v.to_number<double>());
    }
}

}  // namespace farnook::js
