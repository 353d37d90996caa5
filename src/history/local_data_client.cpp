#include "history/local_data_client.h"

#include <algorithm>
#include <array>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/http_client.h"
#include "common/js_number.h"
#include "common/json_text.h"
#include "common/log.h"
#include "store/chart_fields.h"

namespace farnook::history {
namespace json = boost::json;
namespace bhttp = boost::beast::http;
namespace {

constexpr const char* kHost = "127.0.0.1";

// Recorded fields the service is not asked for.
constexpr std::array<std::string_view, 26> kNotRequested = {"sliding_flag",
                                                            "rig_activity_text",
                                                            "off_bottom",
                                                            "in_slips",
                                                            "on_bottom_time",
                                                            "off_bottom_time",
                                                            "in_slips_time",
                                                            "rig_activity",
                                                            "bit_diameter",
                                                            "hole_size",
                                                            "spud_date",
                                                            "string_length",
                                                            "connection_time",
                                                            "average_connection_time",
                                                            "maximum_connection_time",
                                                            "stands_pulled",
                                                            "stands_remaining",
                                                            "singles_pulled",
                                                            "singles_remaining",
                                                            "number_connections",
                                                            "trip_run_pulled",
                                                            "trip_remain_length",
                                                            "trip_start_time",
                                                            "trip_remain_time",
                                                            "trip_elapsed_time",
                                                            "marker"};

bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' ||
           c == '\'' || c == '(' || c == ')';
}

bool cleanlyEncoded(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (unreserved(c)) continue;
        if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

unsigned short portFrom(const char* name, unsigned short fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (*end || n < 1 || n > 65535) {
        log::warning("local_data", std::string("ignoring ") + name + ": not a port number");
        return fallback;
    }
    return static_cast<unsigned short>(n);
}

}  // namespace

NetworkError::NetworkError() : std::runtime_error("❌ Network response was not ok") {}

LocalDataPorts LocalDataPorts::fromEnvironment() {
    LocalDataPorts p;
    p.data = portFrom("FARNOOK_LOCAL_DATA_PORT", p.data);
    p.proxy = portFrom("FARNOOK_LOCAL_PROXY_PORT", p.proxy);
    return p;
}

const std::vector<std::string_view>& requestedFields() {
    static const std::vector<std::string_view> fields = [] {
        std::vector<std::string_view> out;
        for (std::string_view f : store::kRecordedFields) {
            if (std::find(kNotRequested.begin(), kNotRequested.end(), f) != kNotRequested.end()) continue;
            out.push_back(f);
            if (f == "timestamp") out.push_back("expiresAt");
        }
        return out;
    }();
    return fields;
}

std::string encodeComponent(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string connectionValue(std::string_view encodedMongo) {
    std::string inner =
        cleanlyEncoded(encodedMongo) ? std::string(encodedMongo) : encodeComponent(encodedMongo);
    return "%22" + inner + "%22";
}

std::string plainText(const json::value& v) {
    if (v.is_string()) return encodeComponent(v.get_string());
    if (v.is_number()) return js::numberToString(v.to_number<double>());
    if (v.is_bool()) return v.get_bool() ? "true" : "false";
    if (v.is_null()) return "null";
    return encodeComponent(json::serialize(v));
}

std::string dbRangeTarget(std::string_view encodedMongo, const json::value& wellId) {
    return "/getdbrange?mongo=" + connectionValue(encodedMongo) + "&wellid=" + plainText(wellId);
}

std::string moreDataTarget(double minMs, double maxMs, std::string_view encodedMongo, long fetchCount,
                           const json::value& wellId) {
    std::string reqp = "[";
    for (auto f : requestedFields()) {
        if (reqp.size() > 1) reqp += ',';
        reqp += "%22";
        reqp += f;
        reqp += "%22";
    }
    reqp += ']';
    return "/getmoredata?min=" + js::numberToString(minMs) + "&max=" + js::numberToString(maxMs) +
           "&mongo=" + connectionValue(encodedMongo) + "&fetchcount=" + std::to_string(fetchCount) +
           "&wellid=" + plainText(wellId) + "&reqp=" + reqp;
}

std::string commentsTarget(std::string_view encodedMongo, const json::value& wellId) {
    return "/getcomments?mongo=" + connectionValue(encodedMongo) + "&wellid=" + plainText(wellId);
}

std::string proxyTarget(std::string_view ip) {
    int parts = 0;
    std::size_t i = 0;
    while (i <= ip.size()) {
        std::size_t j = ip.find('.', i);
        if (j == std::string_view::npos) j = ip.size();
        auto part = ip.substr(i, j - i);
        int n = 0;
        auto r = std::from_chars(part.data(), part.data() + part.size(), n);
        if (part.empty() || part.size() > 3 || r.ptr != part.data() + part.size() || n > 255)
            throw std::invalid_argument("not an IPv4 address: " + std::string(ip));
        ++parts;
        i = j + 1;
    }
    if (parts != 4) throw std::invalid_argument("not an IPv4 address: " + std::string(ip));
    return "/setproxytargetip?targetip=" + std::string(ip);
}

boost::asio::awaitable<json::value> LocalDataClient::get(unsigned short port, std::string target,
                                                         bool corsHeader) const {
    http::Exchange exchange;
    exchange.host = kHost;
    exchange.port = std::to_string(port);
    exchange.tls = true;
    exchange.inactivity = inactivity_;
    exchange.bodyLimit = kAnswerLimit;
    auto& req = exchange.request;
    req.method(bhttp::verb::get);
    req.target(target);
    req.version(11);
    req.set(bhttp::field::host, std::string(kHost) + ":" + exchange.port);
    req.set(bhttp::field::cache_control, "no-cache");
    req.set(bhttp::field::pragma, "no-cache");
    if (corsHeader)
        req.set("Sec-Fetch-Mode", "cors");
    else
        req.set(bhttp::field::content_type, "application/json");
    http::Response response;
    try {
        response = co_await http::send(std::move(exchange));
    } catch (const std::exception& e) {
        // The reason goes to the log; the target is left out because it carries the connection text.
        log::error("local_data", std::string("request failed: ") + e.what());
        throw NetworkError();
    }
    if (response.result_int() < 200 || response.result_int() > 299) {
        log::error("local_data", "answer status " + std::to_string(response.result_int()));
        throw NetworkError();
    }
    co_return json_text::parse(response.body());
}

boost::asio::awaitable<json::value> LocalDataClient::getData(std::string target) const {
    return get(ports_.data, std::move(target), false);
}

boost::asio::awaitable<json::value> LocalDataClient::getProxy(std::string target) const {
    return get(ports_.proxy, std::move(target), true);
}

boost::asio::awaitable<bool> LocalDataClient::setProxyTargetIp(std::string ip) const {
    bool ok = false;
    try {
        auto answer = co_await getProxy(proxyTarget(ip));
        const auto* success = answer.is_object() ? answer.get_object().if_contains("success") : nullptr;
        ok = success && success->is_bool() && success->get_bool();
        if (ok) log::log("local_data", json::serialize(answer));
    } catch (const std::exception& e) {
        log::error("local_data", e.what());
    }
    if (!ok) log::log("local_data", "Please check that proxy api is running");
    co_return ok;
}

}  // namespace farnook::history
