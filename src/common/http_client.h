#pragma once
// One HTTP or HTTPS exchange on the caller's event loop (host http.request, local data service client).
// Certificates are verified for every host except 127.0.0.1, whose local services present their own.
#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <string>

namespace farnook::http {

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

struct Exchange {
    std::string host;  // name or address; an IPv6 literal without brackets
    std::string port;
    bool tls = false;
    Request request;
    std::chrono::steady_clock::duration timeout = std::chrono::seconds(30);
};

// Resolves, connects, writes the request and reads the whole answer (bodies up to 64 MiB).
// Throws boost::system::system_error on any failure.
boost::asio::awaitable<Response> send(Exchange exchange);

}  // namespace farnook::http
