#include "history/history_workers.h"

#include <array>
#include <boost/json.hpp>
#include <cmath>

#include "bridge/columns.h"
#include "common/js_date.h"
#include "common/js_number.h"
#include "common/log.h"
#include "store/chart_fields.h"
#include "store/comment_store.h"

namespace farnook::history {
namespace json = boost::json;
namespace {

constexpr const char* kChartOneOld = "chart_one_old";
constexpr const char* kDepthMarker = "depth_marker";
constexpr const char* kGlobal = "global_channel";
// How much of the records' file the history connection maps; SQLite reads any part past it as usual.
constexpr std::int64_t kMappedBytes = std::int64_t{4} << 30;

// JavaScript's truthiness for the values a request carries.
bool truthy(const json::value* v) {
    if (!v || v->is_null()) return false;
    if (v->is_bool()) return v->get_bool();
    if (v->is_string()) return !v->get_string().empty();
    if (v->is_number()) {
        double d = v->to_number<double>();
        return d != 0 && !std::isnan(d);
    }
    return true;
}

const json::object* requestBody(const json::value& data) {
    if (!data.is_object()) return nullptr;
    const auto* inner = data.get_object().if_contains("data");
    return inner && inner->is_object() ? &inner->get_object() : nullptr;
}

double bound(const json::value& v) {
    auto t = js::toDate(&v);
    if (!t) throw store::StoreError("a time bound is not a date: " + json::serialize(v));
    return *t;
}

// The page passes its `down_sample_playback` setting with each request; on by default.
bool downSample(const json::value& data) {
    for (const json::object* o : {requestBody(data), data.is_object() ? &data.get_object() : nullptr}) {
        if (!o) continue;
        if (const auto* v = o->if_contains("down_sample_playback")) return truthy(v);
    }
    return true;
}

json::value number(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15) return static_cast<std::int64_t>(d);
    return d;
}

void postMarkers(workers::WorkerContext& context, bus::MemberId endpoint,
                 const std::filesystem::path& profile, const store::TimeRange& range) {
    store::DepthMarkerStore markers(profile);
    context.postOnBus(endpoint, kDepthMarker, depthMarkerResult(markers.range(range)));
}

}  // namespace

std::optional<store::TimeRange> requestRange(const json::value& data) {
    const json::object* body = requestBody(data);
    if (!body) return std::nullopt;
    const auto *min = body->if_contains("min"), *max = body->if_contains("max"),
               *well = body->if_contains("wellid");
    if (!truthy(min) || !truthy(max) || !truthy(well)) return std::nullopt;
    return store::TimeRange{bound(*min), bound(*max), *well};
}

json::object depthMarkerResult(const std::vector<store::StoredRecord>& markers) {
    json::array points;
    points.reserve(markers.size());
    for (const auto& m : markers) {
        auto x = js::toDate(m.if_contains("timestamp"));
        double y = js::toNumber(m.if_contains("measured_depth"));
        points.push_back(
            json::object{{"x", x ? number(*x) : json::value(nullptr)}, {"y", number(std::isnan(y) ? 0 : y)}});
    }
    return {{"action", "depth_marker"}, {"data", std::move(points)}};
}

json::object historyResult(const store::HistoryRows& rows) {
    static const auto names = [] {
        std::array<std::string_view, store::HistoryRows::kWidth> out{"x"};
        for (std::size_t i = 0; i < store::kChartArrayCount; ++i) out[i + 1] = store::kChartArrays[i].array;
        return out;
    }();
    return bridge::makeColumnSet(names, rows.data);
}

json::object notFoundNotice() {
    return {{"action", "fetchingOldData"}, {"data", json::object{{"fetchingOldData", false}}}};
}

void HistoryWorker::start(workers::WorkerContext& context) {
    oldData_ = context.openEndpoint(kChartOneOld);
    markers_ = context.openEndpoint(kDepthMarker);
    global_ = context.openEndpoint(kGlobal);
    try {
        // This reader declares the comments table with its `time` index.
        store::CommentStore comments(context.profile(), store::CommentsDeclaration::WellIdAndTime);
    } catch (const std::exception& e) {
        log::error("history_worker", std::string("cannot open the comments database: ") + e.what());
    }
}

void HistoryWorker::message(workers::WorkerContext& context, const json::value& data) {
    if (!data.is_object()) return;
    const auto* action = data.get_object().if_contains("action");
    if (!action || !action->is_string() || action->get_string() != "fetchOldData") return;
    try {
        auto range = requestRange(data);
        if (!range) return;
        postMarkers(context, markers_, context.profile(), *range);
        if (!playback_) {
            playback_ = std::make_unique<store::PlaybackStore>(context.profile());
            playback_->mapForReading(kMappedBytes);
        }
        auto rows = playback_->history(*range, downSample(data));
        if (rows.empty()) {
            context.postOnBus(global_, kGlobal, notFoundNotice());
            return;
        }
        context.postOnBus(oldData_, kChartOneOld, historyResult(rows));
    } catch (const std::exception& e) {
        log::error("history_worker", std::string("history request failed: ") + e.what());
    }
}

void DepthMarkerWorker::start(workers::WorkerContext& context) {
    markers_ = context.openEndpoint(kDepthMarker);
}

void DepthMarkerWorker::message(workers::WorkerContext& context, const json::value& data) {
    try {
        if (auto range = requestRange(data)) postMarkers(context, markers_, context.profile(), *range);
    } catch (const std::exception& e) {
        log::error("depth_marker_worker", std::string("depth marker request failed: ") + e.what());
    }
}

void CommentReadWorker::message(workers::WorkerContext& context, const json::value& data) {
    json::array comments;
    try {
        const json::value* well = nullptr;
        if (const json::object* body = requestBody(data)) well = body->if_contains("wellid");
        if (!well && data.is_object()) well = data.get_object().if_contains("wellid");
        if (well) {
            store::CommentStore store(context.profile());
            for (auto& comment : store.forWell(*well)) comments.push_back(std::move(comment));
        }
    } catch (const std::exception& e) {
        log::error("comment_read_worker", std::string("comments could not be read: ") + e.what());
    }
    context.postToPage(std::move(comments));
    context.close();
}

void ClearDataWorker::start(workers::WorkerContext& context) {
    try {
        store::deleteDatabase(context.profile(), "playback_db_client");
        log::log("clear_data_worker", "Data cleared successfully!");
        context.postToPage("Done!");
    } catch (const std::exception& e) {
        // No answer: the page stays busy rather than claiming a clearing that did not happen.
        log::error("clear_data_worker", std::string("Data could not be cleared: ") + e.what());
    }
    context.close();
}

}  // namespace farnook::history
