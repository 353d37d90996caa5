#include "alarms/kick_monitor.h"

#include <boost/json.hpp>
#include <cmath>
#include <limits>

#include "common/js_number.h"
#include "common/json_text.h"
#include "common/log.h"
#include "store/database_files.h"

namespace farnook::alarms {
namespace {

constexpr const char* kOrigin = "KickMonitor";
constexpr std::array<const char*, 4> kFields = {"measured_depth", "active_pit_volume", "total_gas_sensor_1",
                                                "methane_1"};
constexpr std::array<const char*, 4> kLabels = {"[measured_depth_pure_array]",
                                                "[active_pit_volume_pure_array]", "[total_gas_pure_array]",
                                                "[methane_1_pure_array]"};

std::string windowText(const std::deque<double>& w) {
    boost::json::array a;
    for (double v : w) {
        if (std::isfinite(v))
            a.emplace_back(v);
        else
            a.emplace_back(nullptr);  // as JSON.stringify writes NaN
    }
    return json_text::serialize(a);
}

}  // namespace

boost::json::object TrendStatus::toJson() const {
    return {{"status", status}, {deltaName, delta}, {"percentage", percentage}};
}

TrendStatus classifyTrend(const std::deque<double>& w) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto at = [&](long i) {
        return i >= 0 && i < static_cast<long>(w.size()) ? w[static_cast<std::size_t>(i)] : nan;
    };
    const long n = static_cast<long>(w.size());
    const double first = at(0), second = at(1), beforeLast = at(n - 2), last = at(n - 1);

    TrendStatus t;
    if (first <= second && beforeLast <= last) {
        if (last == beforeLast) {
            t.status = "ACTION_STAYING_THE_SAME";
            t.deltaName = "same_by";
        } else {
            t.status = "ACTION_INCREASING";
            t.deltaName = "incr_by";
        }
    } else if (first >= second && beforeLast >= last) {
        t.status = "ACTION_DECREASING";
        t.deltaName = "decr_by";
    } else if (first <= second && beforeLast >= last) {
        t.status = "ACTION_INCREASING_THEN_DECREASING";
        t.deltaName = "incr_decr_by";
    } else {
        t.status = "ACTION_DECREASING_THEN_INCREASING";
        t.deltaName = "decr_incr_by";
    }
    const double delta = last - beforeLast;
    t.delta = js::toFixed(delta, 2);
    t.percentage = beforeLast == 0 ? "NaN" : js::toFixed(delta / beforeLast * 100, 2);
    return t;
}

void KickMonitor::start(workers::WorkerContext& context) {
    // The kick database is declared for the monitor; nothing is read or written there yet.
    store::declareKickDatabase(context.profile());
}

void KickMonitor::message(workers::WorkerContext&, const boost::json::value& data) {
    const boost::json::value* record = nullptr;
    if (data.is_object()) record = data.as_object().if_contains("data");
    add(record ? *record : boost::json::value());
}

std::array<TrendStatus, 4> KickMonitor::add(const boost::json::value& record) {
    counts_.add();
    if (log::debugEnabled()) log::debug(kOrigin, "Data received: " + json_text::serialize(record));
    const boost::json::object* fields = record.is_object() ? &record.as_object() : nullptr;
    wellId_.clear();
    if (fields) {
        if (auto* id = fields->if_contains("well_id")) {
            wellId_ = js::toString(*id);
        }
    }
    log::debug(kOrigin, "well_id: " + wellId_);

    std::array<TrendStatus, 4> statuses;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        auto& w = windows_[i];
        if (w.size() == kWindowLength) w.pop_front();
        w.push_back(js::toNumber(fields ? fields->if_contains(kFields[i]) : nullptr));
    }
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        statuses[i] = classifyTrend(windows_[i]);
        if (!log::debugEnabled()) continue;
        log::debug(kOrigin, std::string(kLabels[i]) + " " + windowText(windows_[i]));
        log::debug(kOrigin,
                   std::string("Status: ") + kLabels[i] + " " + json_text::serialize(statuses[i].toJson()));
    }
    return statuses;
}

}  // namespace farnook::alarms
