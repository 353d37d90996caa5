#include "common/js_date.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace farnook::js {
namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr double kMaxTime = 8.64e15;

// Days since 1970-01-01 of a proleptic Gregorian date; month 1-12, day may exceed the month's length.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    bool done() const { return i >= s.size(); }
    char peek() const { return done() ? '\0' : s[i]; }
    bool digits(std::size_t n, int& out) {
        if (i + n > s.size()) return false;
        int v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            char c = s[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        i += n;
        return true;
    }
    bool take(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
};

// Offset of local time from UTC at the local wall-clock time given, in milliseconds, as the engine's
// LocalTime/UTC conversion does (the zone's rules for that instant).
std::optional<double> localToUtc(std::int64_t days, double msOfDay) {
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    std::tm tm{};
    tm.tm_year = static_cast<int>(y - 1900);
    tm.tm_mon = static_cast<int>(m) - 1;
    tm.tm_mday = static_cast<int>(d);
    const double wholeSeconds = std::floor(msOfDay / 1000);
    tm.tm_sec = static_cast<int>(wholeSeconds);
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && tm.tm_year != 69) return std::nullopt;
    return static_cast<double>(t) * 1000 + (msOfDay - wholeSeconds * 1000);
}

}  // namespace

std::optional<TimeValue> timeClip(double ms) {
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxTime) return std::nullopt;
    double t = std::trunc(ms);
    return t == 0 ? 0.0 : t;  // -0 becomes +0
}

std::optional<TimeValue> parseIsoDate(std::string_view text) {
    Cursor c{text};
    int year = 0;
    if (c.peek() == '+' || c.peek() == '-') {
        const bool negative = c.peek() == '-';
        ++c.i;
        if (!c.digits(6, year)) return std::nullopt;
        if (negative && year == 0) return std::nullopt;  // -000000 is not a year
        if (negative) year = -year;
    } else if (!c.digits(4, year)) {
        return std::nullopt;
    }
    int month = 1, day = 1;
    if (c.take('-')) {
        if (!c.digits(2, month) || month < 1 || month > 12) return std::nullopt;
        if (c.take('-') && (!c.digits(2, day) || day < 1 || day > 31)) return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    double msOfDay = 0;
    bool hasTime = false, utc = true;
    double offsetMs = 0;
    if (c.peek() == 'T' || c.peek() == 't' || c.peek() == ' ') {
        ++c.i;
        hasTime = true;
        int hour = 0, minute = 0, second = 0, ms = 0;
        if (!c.digits(2, hour) || !c.take(':') || !c.digits(2, minute)) return std::nullopt;
        if (c.take(':')) {
            if (!c.digits(2, second)) return std::nullopt;
            if (c.take('.')) {
                std::size_t start = c.i;
                while (!c.done() && c.peek() >= '0' && c.peek() <= '9') {
                    if (c.i - start < 3) ms = ms * 10 + (c.peek() - '0');
                    ++c.i;
                }
                const std::size_t n = c.i - start;
                if (n == 0) return std::nullopt;
                for (std::size_t k = n; k < 3; ++k) ms *= 10;
            }
        }
        if (minute > 59 || second > 59) return std::nullopt;
        if (hour > 24 || (hour == 24 && (minute || second || ms))) return std::nullopt;
        msOfDay = ((hour * 60.0 + minute) * 60 + second) * 1000 + ms;
        utc = false;
        if (c.peek() == 'Z' || c.peek() == 'z') {
            ++c.i;
            utc = true;
        } else if (c.peek() == '+' || c.peek() == '-') {
            const double sign = c.peek() == '-' ? -1 : 1;
            ++c.i;
            int oh = 0, om = 0;
            if (!c.digits(2, oh)) return std::nullopt;
            c.take(':');
            if (!c.digits(2, om) || oh > 23 || om > 59) return std::nullopt;
            offsetMs = sign * (oh * 60.0 + om) * 60000;
            utc = true;
        }
    }
    if (!c.done()) return std::nullopt;
    double t;
    if (!hasTime || utc) {
        t = static_cast<double>(days) * kMsPerDay + msOfDay - offsetMs;
    } else {
        auto local = localToUtc(days, msOfDay);
        if (!local) return std::nullopt;
        t = *local;
    }
    return timeClip(t);
}

std::optional<TimeValue> toDate(const boost::json::value* v) {
    if (!v) return std::nullopt;
    if (v->is_string()) return parseIsoDate(v->get_string());
    if (v->is_number()) return timeClip(v->to_number<double>());
    return std::nullopt;
}

std::string toIsoString(TimeValue t) {
    const auto clipped = timeClip(t);
    if (!clipped) return {};
    const double whole = *clipped;
    const auto days = static_cast<std::int64_t>(std::floor(whole / kMsPerDay));
    auto msOfDay = static_cast<std::int64_t>(whole - static_cast<double>(days) * kMsPerDay);
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    const auto ms = msOfDay % 1000;
    msOfDay /= 1000;
    char buf[64];
    char year[24];
    if (y >= 0 && y <= 9999)
        std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(y));
    else
        std::snprintf(year, sizeof year, "%c%06lld", y < 0 ? '-' : '+',
                      static_cast<long long>(y < 0 ? -y : y));
    std::snprintf(buf, sizeof buf, "%s-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", year, m, d,
                  static_cast<long long>(msOfDay / 3600), static_cast<long long>(msOfDay / 60 % 60),
                  static_cast<long long>(msOfDay % 60), static_cast<long long>(ms));
    return buf;
}

TimeValue now() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace farnook::js
