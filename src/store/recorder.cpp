#include "store/recorder.h"

#include <boost/json.hpp>
#include <map>
#include <mutex>

#include "common/js_date.h"
#include "common/js_number.h"
#include "common/json_text.h"
#include "common/log.h"
#include "store/chart_fields.h"

namespace farnook::store {
namespace json = boost::json;
namespace {
constexpr const char* kOrigin = "TIMESTORE";
}

Recorder::Recorder(std::filesystem::path profile, boost::asio::io_context& io,
                   std::chrono::milliseconds pause)
    : profile_(std::move(profile)), timer_(io), pause_(pause) {}

namespace {

// Calls visit(position, key, value) for each field of the recorded record, in order: the recorded fields as
// received, with `createdAt`, `timestamp` and `marker` as given.
template <typename Visit>
void forEachRecordedField(const json::object& wellRecord, const json::value& timestamp,
                          const json::value& createdAt, bool withMarker, Visit&& visit) {
    static const json::value null;
    for (std::size_t i = 0; i < kRecordedFieldCount; ++i) {
        const std::string_view field = kRecordedFields[i];
        json::string_view key(field.data(), field.size());
        if (field == "createdAt") {
            visit(i, key, createdAt);
        } else if (field == "timestamp") {
            visit(i, key, timestamp);
        } else if (field == "marker") {
            const auto* depth = wellRecord.if_contains("measured_depth");
            visit(i, key, withMarker && depth ? *depth : null);
        } else if (const auto* v = wellRecord.if_contains(key)) {
            visit(i, key, *v);
        }
    }
}

// Where each chart array's field sits among the recorded fields (kRecordedFieldCount: not recorded).
const std::array<std::size_t, kChartArrayCount>& chartPositions() {
    static const auto positions = [] {
        std::array<std::size_t, kChartArrayCount> out{};
        for (std::size_t c = 0; c < kChartArrayCount; ++c) {
            out[c] = kRecordedFieldCount;
            for (std::size_t i = 0; i < kRecordedFieldCount; ++i)
                if (kRecordedFields[i] == kChartArrays[c].field) out[c] = i;
        }
        return out;
    }();
    return positions;
}

}  // namespace

json::object Recorder::recordedRecord(const json::object& wellRecord, const std::string& timestamp,
                                      bool withMarker) {
    json::object out;
    out.reserve(kRecordedFieldCount);
    forEachRecordedField(wellRecord, json::value(timestamp), json::value(js::toIsoString(js::now())),
                         withMarker,
                         [&](std::size_t, json::string_view key, const json::value& v) { out[key] = v; });
    return out;
}

void Recorder::storedForm(const json::object& wellRecord, const std::string& timestamp, bool withMarker,
                          const std::string& createdAt, StoredForm& out) {
    static const std::array<std::string, kRecordedFieldCount> quotedKeys = [] {
        std::array<std::string, kRecordedFieldCount> keys;
        for (std::size_t i = 0; i < kRecordedFieldCount; ++i)
            keys[i] =
                json::serialize(json::string_view(kRecordedFields[i].data(), kRecordedFields[i].size())) +
                ':';
        return keys;
    }();
    std::array<const json::value*, kRecordedFieldCount> values{};
    out.timestamp = timestamp;
    out.createdAt = createdAt;
    out.text.clear();
    out.text += '{';
    forEachRecordedField(wellRecord, out.timestamp, out.createdAt, withMarker,
                         [&](std::size_t i, json::string_view, const json::value& v) {
                             if (out.text.size() > 1) out.text += ',';
                             out.text += quotedKeys[i];
                             json_text::append(out.text, v);
                             values[i] = &v;
                         });
    out.text += '}';
    for (std::size_t c = 0; c < kChartArrayCount; ++c) {
        const std::size_t at = chartPositions()[c];
        out.chart[c] = chartValue(at < kRecordedFieldCount ? values[at] : nullptr);
    }
    out.wellId = wellRecord.if_contains("well_id");
}

void Recorder::record(const json::value& wellRecord) {
    log::debug(kOrigin, "TIMESTORE received data");
    try {
        if (!wellRecord.is_object()) throw StoreError("the well record is not an object");
        const auto& fields = wellRecord.get_object();
        auto time = js::toDate(fields.if_contains("timestamp"));
        if (!time) throw StoreError("the record's timestamp is not a date");
        const std::string timestamp = js::toIsoString(*time);
        if (!playback_) playback_ = std::make_unique<PlaybackStore>(profile_);
        storedForm(fields, timestamp, gateOpen_, js::toIsoString(js::now()), stored_);
        playback_->insertStored(&stored_.timestamp, stored_.wellId, stored_.chart, stored_.text);
        depthMarker(timestamp, fields);
        counts_.add();
    } catch (const std::exception& e) {
        // The next record opens the database afresh.
        playback_.reset();
        counts_.add(true);
        log::error(kOrigin, std::string("the record was not stored: ") + e.what());
    }
}

void Recorder::depthMarker(const std::string& timestamp, const json::object& wellRecord) {
    if (!gateOpen_) return;
    try {
        json::object marker;
        if (const auto* v = wellRecord.if_contains("well_id")) marker["well_id"] = *v;
        if (const auto* v = wellRecord.if_contains("company_id")) marker["company_id"] = *v;
        marker["measured_depth"] = js::toFixed(js::toNumber(wellRecord.if_contains("measured_depth")), 1);
        marker["timestamp"] = timestamp;
        marker["createdAt"] = js::toIsoString(js::now());
        if (!markers_) markers_ = std::make_unique<DepthMarkerStore>(profile_);
        markers_->insert(marker);
    } catch (const std::exception& e) {
        markers_.reset();
        log::error(kOrigin, std::string("the depth marker was not stored: ") + e.what());
        return;  // the gate stays open: the next record tries again
    }
    gateOpen_ = false;
    timer_.cancel();
    timer_.expires_after(pause_);
    timer_.async_wait([this](const boost::system::error_code& ec) {
        if (!ec) gateOpen_ = true;
    });
}

void RecorderWorker::start(workers::WorkerContext& context) {
    recorder_.emplace(context.profile(), context.io());
}

void RecorderWorker::message(workers::WorkerContext&, const json::value& data) {
    const json::value* record = data.is_object() ? data.get_object().if_contains("record") : nullptr;
    recorder_->record(record ? *record : json::value());
}

void recordFromPage(workers::WorkerRuntime& runtime, const std::string& label, const json::value& record) {
    // One recorder worker per window; a window that closes terminates it, so a new window starts afresh.
    static std::mutex mutex;
    static std::map<std::pair<const workers::WorkerRuntime*, std::string>, workers::WorkerId> recorders;
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(&runtime, label);
    json::object message{{"record", record}};
    if (auto it = recorders.find(key); it != recorders.end() && runtime.post(label, it->second, message))
        return;
    std::string error;
    const auto id = runtime.start(label, "recorder", error);
    if (id == 0) {
        recorders.erase(key);
        log::error(kOrigin, "cannot start the recorder: " + error);
        return;
    }
    recorders[key] = id;
    runtime.post(label, id, std::move(message));
}

}  // namespace farnook::store
