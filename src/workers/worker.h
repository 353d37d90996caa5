#pragma once
// Native workers: each runs on its own thread with its own event loop and talks to the page that started
// it as a web Worker does (messages in, messages out, errors to the page, terminate, close itself).
// docs/workers.md tells how to add a kind.
#include <boost/asio/io_context.hpp>
#include <boost/json/value.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bus/bus_hub.h"

namespace farnook::workers {

class WorkerContext {
public:
    virtual ~WorkerContext() = default;
    // The worker's own event loop (timers, sockets); everything of the worker runs on it.
    virtual boost::asio::io_context& io() = 0;
    // To the page's onmessage.
    virtual void postToPage(boost::json::value data) = 0;
    // To the page's onerror; the worker goes on.
    virtual void reportError(const std::string& text) = 0;
    // Opens a bus endpoint; `onMessage` runs on the worker's loop. Endpoints close with the worker.
    virtual bus::MemberId openEndpoint(const std::string& channel,
                                       std::function<void(const boost::json::value&)> onMessage = {}) = 0;
    virtual void postOnBus(bus::MemberId endpoint, const std::string& channel,
                           boost::json::value message) = 0;
    // Ends the worker after the current task, as a worker's close() does.
    virtual void close() = 0;
    virtual const std::filesystem::path& profile() const = 0;
    virtual const std::filesystem::path& feedConfig() const = 0;
};

class Worker {
public:
    virtual ~Worker() = default;
    // Runs on the worker's thread before any message.
    virtual void start(WorkerContext& /*context*/) {}
    // One message from the page (its postMessage).
    virtual void message(WorkerContext& context, const boost::json::value& data) = 0;
};

using WorkerFactory = std::function<std::unique_ptr<Worker>()>;

// Kinds are registered by name once at start-up, by the program that is put together from them
// (main/features.h), and looked up by name when a page starts one.
void registerWorkerKind(const std::string& kind, WorkerFactory factory);
WorkerFactory findWorkerKind(const std::string& kind);

}  // namespace farnook::workers
