#pragma once
// The three download workers of the local data service: "range" (the cloud store's date range into
// db_range), "history_download" (ten-minute windows walked back into playback_client) and
// "comment_download" (the well's comments into comments). docs/local-data-service.md gives the messages.
#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "history/local_data_client.h"
#include "workers/worker.h"

namespace farnook::history {

struct DownloadOptions {
    LocalDataPorts ports = LocalDataPorts::fromEnvironment();
    std::chrono::milliseconds pause{1000};        // between two windows
    std::chrono::milliseconds closeDelay{2000};   // comment download: from its work done to close
    std::chrono::milliseconds inactivity{30000};  // a request fails after this long without a byte
    // History download: a window whose request fails is asked again this many times, after a pause that
    // starts at retryDelay and doubles each time; then the walk goes on to the next window.
    int retries = 5;
    std::chrono::milliseconds retryDelay{1000};
};

// A job as the page sends it: {data: {wellid, mongo, duration}}. Nothing when `data` or `wellid` is missing.
struct DownloadJob {
    boost::json::value wellId;
    std::string mongo;  // the percent-encoded connection text
    long duration = 48;
};
std::optional<DownloadJob> downloadJob(const boost::json::value& message);

class RangeWorker final : public workers::Worker {
public:
    explicit RangeWorker(DownloadOptions options = {}) : options_(std::move(options)) {}
    void message(workers::WorkerContext& context, const boost::json::value& data) override;

private:
    DownloadOptions options_;
    bool started_ = false;
};

class HistoryDownloadWorker final : public workers::Worker {
public:
    static constexpr double kWindowMs = 600000;
    // A window holding more records than this is taken as already local.
    static constexpr std::size_t kLocalThreshold = 10;

    explicit HistoryDownloadWorker(DownloadOptions options = {}) : options_(std::move(options)) {}
    void start(workers::WorkerContext& context) override;
    void message(workers::WorkerContext& context, const boost::json::value& data) override;

private:
    DownloadOptions options_;
    bus::MemberId channel_ = 0;
    bool started_ = false;
};

class CommentDownloadWorker final : public workers::Worker {
public:
    explicit CommentDownloadWorker(DownloadOptions options = {}) : options_(std::move(options)) {}
    void start(workers::WorkerContext& context) override;
    void message(workers::WorkerContext& context, const boost::json::value& data) override;

private:
    DownloadOptions options_;
    bus::MemberId channel_ = 0;
    bool started_ = false;
};

}  // namespace farnook::history
