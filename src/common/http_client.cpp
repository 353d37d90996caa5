#include "common/http_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace farnook::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

constexpr std::uint64_t kBodyLimit = 64ull * 1024 * 1024;

template <class Stream>
asio::awaitable<Response> exchangeOn(Stream& stream, Request& request) {
    co_await bhttp::async_write(stream, request, asio::use_awaitable);
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(kBodyLimit);
    co_await bhttp::async_read(stream, buffer, parser, asio::use_awaitable);
    co_return parser.release();
}

}  // namespace

asio::awaitable<Response> send(Exchange exchange) {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto endpoints = co_await resolver.async_resolve(exchange.host, exchange.port, asio::use_awaitable);
    if (!exchange.tls) {
        beast::tcp_stream stream(executor);
        stream.expires_after(exchange.timeout);
        co_await stream.async_connect(endpoints, asio::use_awaitable);
        auto response = co_await exchangeOn(stream, exchange.request);
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        co_return response;
    }
    const bool verify = exchange.host != "127.0.0.1";
    asio::ssl::context tls(asio::ssl::context::tls_client);
    if (verify) tls.set_default_verify_paths();
    beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
    beast::get_lowest_layer(stream).expires_after(exchange.timeout);
    if (verify) {
        if (!SSL_set_tlsext_host_name(stream.native_handle(), exchange.host.c_str()))
            throw beast::system_error(
                beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
        stream.set_verify_mode(asio::ssl::verify_peer);
        stream.set_verify_callback(asio::ssl::host_name_verification(exchange.host));
    } else {
        // The loopback services present certificates of their own making.
        stream.set_verify_mode(asio::ssl::verify_none);
    }
    co_await beast::get_lowest_layer(stream).async_connect(endpoints, asio::use_awaitable);
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    auto response = co_await exchangeOn(stream, exchange.request);
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
    co_return response;
}

}  // namespace farnook::http
