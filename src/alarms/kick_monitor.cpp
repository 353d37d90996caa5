#include "alarms/kick_monitor.h"

#include <boost/json.hpp>
#include <cmath>
#include <limits>

#include "common/js_date.h"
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

void KickMonitor::message(workers::WorkerContext& context, const boost::json::value& data) {
    const boost::json::value* record = nullptr;
    const boost::json::object* object = data.is_object() ? &data.as_object() : nullptr;
    if (object) record = object->if_contains("data");
    if (object) {
        if (auto* action = object->if_contains("action"); action && *action == "kick_settings") {
            applySettings(record ? *record : boost::json::value());
            return;
        }
    }
    const boost::json::value r = record ? *record : boost::json::value();
    add(r);
    if (auto verdict = checkKick(r)) context.postToPage(kickWarningMessage(*verdict));
}

boost::json::object kickWarningMessage(const KickVerdict& v) {
    return {{"action", "kick_warning"},
            {"data",
             {{"active", v.active},
              {"pit_gain", v.pitGain},
              {"flow_rise", v.flowRise},
              {"pump_spread", v.pumpSpread},
              {"window_seconds", v.windowSeconds}}}};
}

void KickMonitor::applySettings(const boost::json::value& settings) {
    if (!settings.is_object()) return;
    const auto& o = settings.as_object();
    KickThresholds t = kick_.thresholds();
    auto take = [&](const char* name, double& into) {
        const double v = js::toNumber(o.if_contains(name));
        if (std::isfinite(v) && v >= 0) into = v;
    };
    take("kick_window_seconds", t.windowSeconds);
    take("kick_pit_gain", t.pitGain);
    take("kick_flow_rise", t.flowRise);
    take("kick_pump_tolerance", t.pumpTolerance);
    kick_.setThresholds(t);
    log::log(kOrigin, "kick thresholds: window " + js::toFixed(t.windowSeconds, 0) + " s, pit gain " +
                          js::toFixed(t.pitGain, 2) + ", return flow rise " + js::toFixed(t.flowRise, 2) +
                          ", pump tolerance " + js::toFixed(t.pumpTolerance, 2) + " %");
}

std::optional<KickVerdict> KickMonitor::checkKick(const boost::json::value& record) {
    if (!record.is_object()) return std::nullopt;
    const auto& o = record.as_object();
    auto value = [&](const char* name) {
        const double v = js::toNumber(o.if_contains(name));
        return v == -999.25 ? std::numeric_limits<double>::quiet_NaN() : v;
    };
    // The record's own time, so a burst of records delivered late still spans the time it covered.
    const auto time = js::toDate(o.if_contains("timestamp"));
    auto verdict = kick_.add({time ? *time : js::now(), value("active_pit_volume"), value("return_flow"),
                              value("total_spm_annulus")});
    if (verdict) {
        log::warning(kOrigin, std::string(verdict->active ? "Possible kick: " : "Kick warning cleared: ") +
                                  "pit gain " + js::toFixed(verdict->pitGain, 2) + ", return flow rise " +
                                  js::toFixed(verdict->flowRise, 2) + ", pump spread " +
                                  js::toFixed(verdict->pumpSpread, 2));
    }
    return verdict;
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
