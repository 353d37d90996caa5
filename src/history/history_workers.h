#pragma once
// The workers that read the local databases for the charts ("history", "depth_marker") and the one that
// clears the recorded records ("clear_data"); "comment_read" hands a page the comments of a well.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <memory>
#include <optional>

#include "store/record_stores.h"
#include "workers/worker.h"

namespace farnook::history {

// A request's window and well; nothing when `min`, `max` or `wellid` is missing, empty or zero.
std::optional<store::TimeRange> requestRange(const boost::json::value& data);

// The depth-marker result: {action: "depth_marker", data: [{x, y}, ...]}.
boost::json::object depthMarkerResult(const std::vector<store::StoredRecord>& markers);
// The history result as a column set (bridge/columns.h): the time column "x", then the 196 arrays' values
// in the chart arrays' order, under the arrays' names.
boost::json::object historyResult(const store::HistoryRows& rows);
// The not-found notice posted on global_channel.
boost::json::object notFoundNotice();

class HistoryWorker final : public workers::Worker {
public:
    void start(workers::WorkerContext& context) override;
    void message(workers::WorkerContext& context, const boost::json::value& data) override;

private:
    bus::MemberId oldData_ = 0, markers_ = 0, global_ = 0;
    std::unique_ptr<store::PlaybackStore> playback_;  // kept between requests, with its mapped pages
};

class DepthMarkerWorker final : public workers::Worker {
public:
    void start(workers::WorkerContext& context) override;
    void message(workers::WorkerContext& context, const boost::json::value& data) override;

private:
    bus::MemberId markers_ = 0;
};

// One job: the stored comments of the well in the request's `wellid` (or `data.wellid`), posted to the page
// as one array of comment records, then the worker closes. A page reads comments this way, off its own
// thread.
class CommentReadWorker final : public workers::Worker {
public:
    void start(workers::WorkerContext&) override {}
    void message(workers::WorkerContext& context, const boost::json::value& data) override;
};

class ClearDataWorker final : public workers::Worker {
public:
    void start(workers::WorkerContext& context) override;
    void message(workers::WorkerContext&, const boost::json::value&) override {}
};

}  // namespace farnook::history
