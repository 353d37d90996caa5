#pragma once
// Client of the local data service: HTTPS GET on 127.0.0.1, port 3006 for data, 3007 for the proxy
// setting. docs/local-data-service.md describes the requests and the ports' overrides.
#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace farnook::history {

// "❌ Network response was not ok": an answer that is not a success, or no answer at all.
class NetworkError : public std::runtime_error {
public:
    NetworkError();
};

struct LocalDataPorts {
    unsigned short data = 3006;
    unsigned short proxy = 3007;
    // FARNOOK_LOCAL_DATA_PORT and FARNOOK_LOCAL_PROXY_PORT, when set to a port number, replace the defaults.
    static LocalDataPorts fromEnvironment();
};

// The 219 requested fields (`reqp`), in order.
const std::vector<std::string_view>& requestedFields();

// encodeURIComponent.
std::string encodeComponent(std::string_view text);
// The `mongo` query value from the page's percent-encoded connection text: the text as a JSON string,
// its quotes as %22. A text that is not clean encodeURIComponent output is encoded again, so it can never
// add parameters or leave the query.
std::string connectionValue(std::string_view encodedMongo);
// A well id or number as plain text (String(x)); texts are percent-encoded where needed.
std::string plainText(const boost::json::value& v);

// Request targets, parameters in the service's order.
std::string dbRangeTarget(std::string_view encodedMongo, const boost::json::value& wellId);
std::string moreDataTarget(double minMs, double maxMs, std::string_view encodedMongo, long fetchCount,
                           const boost::json::value& wellId);
std::string commentsTarget(std::string_view encodedMongo, const boost::json::value& wellId);
// Throws std::invalid_argument unless `ip` is a dotted IPv4 address.
std::string proxyTarget(std::string_view ip);

// The longest answer taken: a ten-minute window of a rig logging ten records a second, each record of the
// requested fields at up to 32 KiB of JSON text (a recorded one is about 7 KiB).
inline constexpr std::uint64_t kAnswerLimit = 600ull * 10 * 32 * 1024;

class LocalDataClient {
public:
    // `inactivity`: an exchange fails when the service sends nothing for this long.
    explicit LocalDataClient(LocalDataPorts ports = LocalDataPorts::fromEnvironment(),
                             std::chrono::milliseconds inactivity = std::chrono::seconds(30))
        : ports_(ports), inactivity_(inactivity) {}

    // The parsed answer. Throws NetworkError for a failed exchange or status, the parse error for bad JSON.
    boost::asio::awaitable<boost::json::value> getData(std::string target) const;
    boost::asio::awaitable<boost::json::value> getProxy(std::string target) const;
    // /setproxytargetip: logs the answer when `success` is true, else "Please check that proxy api is
    // running"; returns `success`. Never throws.
    boost::asio::awaitable<bool> setProxyTargetIp(std::string ip) const;

    const LocalDataPorts& ports() const { return ports_; }

private:
    boost::asio::awaitable<boost::json::value> get(unsigned short port, std::string target,
                                                   bool corsHeader) const;
    LocalDataPorts ports_;
    std::chrono::milliseconds inactivity_;
};

}  // namespace farnook::history
