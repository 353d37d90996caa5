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

// The deadline is set again before every read, so it measures silence, not the whole answer.
template <class Stream>
asio::awaitable<Response> exchangeOn(Stream& stream, Exchange& exchange) {
    auto& lowest = beast::get_lowest_layer(stream);
    lowest.expires_after(exchange.inactivity);
    co_await bhttp::async_write(stream, exchange.request, asio::use_awaitable);
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(exchange.bodyLimit);
    while (!parser.is_done()) {
        lowest.expires_after(exchange.inactivity);
        co_await bhttp::async_read_some(stream, buffer, parser, asio::use_awaitable);
    }
    lowest.expires_never();
    co_return parser.release();
}

// The failure of `step` in words.
[[noreturn]] void fail(const char* step, const Exchange& exchange, const boost::system::error_code& ec) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(exchange.inactivity).count();
    std::string reason = ec == beast::error::timeout
                             ? "nothing came for " + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s"
                                                                     : std::to_string(ms) + " ms")
                         : ec == bhttp::error::body_limit
                             ? "the answer is longer than " + std::to_string(exchange.bodyLimit) + " bytes"
                             : ec.message();
    throw Error(ec, std::string(step) + " " + exchange.host + ":" + exchange.port + ": " + reason);
}

asio::awaitable<Response> sendSteps(Exchange& exchange, const char*& step);

}  // namespace

asio::awaitable<Response> send(Exchange exchange) {
    const char* step = "reaching";
    try {
        co_return co_await sendSteps(exchange, step);
    } catch (const Error&) {
        throw;
    } catch (const boost::system::system_error& e) {
        fail(step, exchange, e.code());
    }
}

namespace {

asio::awaitable<Response> sendSteps(Exchange& exchange, const char*& step) {
    auto executor = co_await asio::this_coro::executor;
    step = "looking up";
    tcp::resolver resolver(executor);
    auto endpoints = co_await resolver.async_resolve(exchange.host, exchange.port, asio::use_awaitable);
    if (!exchange.tls) {
        beast::tcp_stream stream(executor);
        stream.expires_after(exchange.inactivity);
        step = "connecting to";
        co_await stream.async_connect(endpoints, asio::use_awaitable);
        step = "exchanging with";
        auto response = co_await exchangeOn(stream, exchange);
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        co_return response;
    }
    const bool verify = exchange.host != "127.0.0.1";
    asio::ssl::context tls(asio::ssl::context::tls_client);
    if (verify) tls.set_default_verify_paths();
    beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
    beast::get_lowest_layer(stream).expires_after(exchange.inactivity);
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
    step = "connecting to";
    co_await beast::get_lowest_layer(stream).async_connect(endpoints, asio::use_awaitable);
    beast::get_lowest_layer(stream).expires_after(exchange.inactivity);
    step = "a secure connection with";
    co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    step = "exchanging with";
    auto response = co_await exchangeOn(stream, exchange);
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
    co_return response;
}

}  // namespace

}  // namespace farnook::http
