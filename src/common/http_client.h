#pragma once
// One HTTP or HTTPS exchange on the caller's event loop (host http.request, local data service client).
// Certificates are verified for every host except 127.0.0.1, whose local services present their own.
#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <cstdint>
#include <string>

namespace farnook::http {

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

struct Exchange {
    std::string host;  // name or address; an IPv6 literal without brackets
    std::string port;
    bool tls = false;
    Request request;
    // The exchange fails when no step makes progress for this long (connecting, the handshake, writing,
    // or no bytes of the answer arriving); a slow answer that keeps coming is read to its end.
    std::chrono::steady_clock::duration inactivity = std::chrono::seconds(30);
    std::uint64_t bodyLimit = 64ull * 1024 * 1024;  // a longer answer fails
};

// A failed exchange: code() as the library gave it, what() the step and the reason in words
// ("connecting to 127.0.0.1:3006: Connection refused"), never the library's source file and line.
class Error : public boost::system::system_error {
public:
    Error(const boost::system::error_code& code, std::string text)
        : boost::system::system_error(code), text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Resolves, connects, writes the request and reads the whole answer. Throws Error on any failure.
boost::asio::awaitable<Response> send(Exchange exchange);

}  // namespace farnook::http
