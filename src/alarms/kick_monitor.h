#pragma once
// Watches the latest well records for trends in depth, pit volume and gas (early signs of a kick) and
// writes its verdicts to the log; runs the kick warning rule (kick_rule.h) over the same records and posts
// {action: "kick_warning", data: {active, pit_gain, flow_rise, pump_spread, window_seconds}} to its page when
// the warning starts or ends. A message {action: "kick_settings", data: {...}} sets the rule's thresholds.
// It stores nothing.
#include <array>
#include <boost/json/object.hpp>
#include <deque>
#include <optional>
#include <string>

#include "alarms/kick_rule.h"
#include "common/log.h"
#include "workers/worker.h"

namespace farnook::alarms {

struct TrendStatus {
    std::string status;      // ACTION_STAYING_THE_SAME, ACTION_INCREASING, ...
    std::string deltaName;   // same_by, incr_by, decr_by, incr_decr_by, decr_incr_by
    std::string delta;       // newest minus the one before, two decimals
    std::string percentage;  // that change in percent of the one before, two decimals
    boost::json::object toJson() const;
};

// Classifies a window of values, oldest first, from its first and last pairs.
TrendStatus classifyTrend(const std::deque<double>& window);

class KickMonitor final : public workers::Worker {
public:
    static constexpr std::size_t kWindowLength = 5;

    void start(workers::WorkerContext& context) override;
    void message(workers::WorkerContext& context, const boost::json::value& data) override;

    // The windows of measured_depth, active_pit_volume, total_gas_sensor_1 and methane_1.
    const std::array<std::deque<double>, 4>& windows() const { return windows_; }
    const std::string& wellId() const { return wellId_; }

    // Handles one well record (the `data` member of a message); returns the four statuses.
    std::array<TrendStatus, 4> add(const boost::json::value& record);

    // Feeds one well record to the kick warning rule; returns the verdict when the warning starts or ends.
    std::optional<KickVerdict> checkKick(const boost::json::value& record);
    // Takes thresholds from a "kick_settings" message's data; members missing or not numbers keep theirs.
    void applySettings(const boost::json::value& settings);
    const KickRule& kickRule() const { return kick_; }

private:
    std::array<std::deque<double>, 4> windows_;
    std::string wellId_;
    log::MinuteCounts counts_{"KickMonitor", "records checked"};
    KickRule kick_;
};

// The message a verdict posts to the page.
boost::json::object kickWarningMessage(const KickVerdict& verdict);

}  // namespace farnook::alarms
