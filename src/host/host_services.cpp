// http.request for the pages: one request per thread, with its own I/O context and a deadline.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/version.hpp>
#include <boost/json.hpp>
#include <boost/url/parse.hpp>
#include <thread>

#include "common/http_client.h"
#include "host/host_commands.h"

namespace farnook::host {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

boost::json::object headersOf(const http::response<http::string_body>& response) {
    boost::json::object headers;
    for (const auto& field : response.base()) {
        std::string name(field.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value(field.value());
        if (auto* existing = headers.if_contains(name))
            *existing = boost::json::string(std::string(existing->get_string()) + ", " + value);
        else
            headers[name] = value;
    }
    return headers;
}

CommandResult perform(const boost::json::object& request, const std::string& userAgent) {
    const auto* url = request.if_contains("url");
    if (!url || !url->is_string()) return {"http.request missing url", nullptr};
    std::string text(url->get_string());
    if (!httpRequestAllowed(text))
        return {"http.request refused: " + text + " is outside the allowed scope", nullptr};
    auto parsed = boost::urls::parse_absolute_uri(text);

    farnook::http::Exchange exchange;
    exchange.tls = parsed->scheme_id() == boost::urls::scheme::https;
    exchange.host = std::string(parsed->encoded_host());
    // An IPv6 literal comes bracketed; the resolver wants it bare.
    if (exchange.host.size() > 2 && exchange.host.front() == '[')
        exchange.host = exchange.host.substr(1, exchange.host.size() - 2);
    exchange.port = parsed->has_port() ? std::string(parsed->port()) : (exchange.tls ? "443" : "80");
    std::string target = std::string(parsed->encoded_target());
    if (target.empty()) target = "/";

    std::string method = "GET";
    if (const auto* m = request.if_contains("method"); m && m->is_string())
        method = std::string(m->get_string());
    auto verb = http::string_to_verb(method);
    auto& req = exchange.request;
    if (verb == http::verb::unknown)
        req.method_string(method);
    else
        req.method(verb);
    req.target(target);
    req.version(11);
    req.set(http::field::host, std::string(parsed->encoded_host_and_port()));
    req.set(http::field::user_agent, userAgent);
    if (const auto* h = request.if_contains("headers"); h && h->is_object())
        for (const auto& [name, value] : h->get_object())
            if (value.is_string()) req.set(std::string(name), std::string(value.get_string()));
    if (const auto* b = request.if_contains("body"); b && b->is_string()) {
        req.body() = std::string(b->get_string());
        req.prepare_payload();
    } else if (verb == http::verb::post || verb == http::verb::put || verb == http::verb::patch) {
        req.prepare_payload();
    }

    asio::io_context io;
    CommandResult result{"http.request failed: no answer", nullptr};
    asio::co_spawn(io, farnook::http::send(std::move(exchange)),
                   [&](std::exception_ptr error, http::response<http::string_body> response) {
                       if (error) {
                           try {
                               std::rethrow_exception(error);
                           } catch (const std::exception& e) {
                               result = {std::string("http.request failed: ") + e.what(), nullptr};
                           }
                           return;
                       }
                       result = {std::nullopt, boost::json::object{{"status", response.result_int()},
                                                                   {"headers", headersOf(response)},
                                                                   {"body", response.body()}}};
                   });
    io.run();
    return result;
}

}  // namespace

void performHttpRequest(const boost::json::object& request, std::string userAgent,
                        std::function<void(CommandResult)> done) {
    std::thread([request, userAgent = std::move(userAgent), done = std::move(done)] {
        CommandResult result;
        try {
            result = perform(request, userAgent);
        } catch (const std::exception& e) {
            result = {std::string("http.request failed: ") + e.what(), nullptr};
        }
        done(std::move(result));
    }).detach();
}

}  // namespace farnook::host
