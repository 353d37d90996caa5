#include "alarms/kick_rule.h"

#include <algorithm>
#include <cmath>

namespace farnook::alarms {
namespace {

// A window shorter than half its length, or of fewer samples, says nothing yet: a monitor that has just
// started must not read two samples a second apart as a trend.
constexpr std::size_t kMinSamples = 3;
constexpr double kMinSpm = 1.0;

}  // namespace

KickVerdict KickRule::measure() const {
    KickVerdict v;
    v.active = active_;
    v.windowSeconds = thresholds_.windowSeconds;
    if (window_.empty()) return v;
    const KickSample& first = window_.front();
    const KickSample& last = window_.back();
    v.pitGain = last.pitVolume - first.pitVolume;
    v.flowRise = last.returnFlow - first.returnFlow;
    auto [low, high] = std::minmax_element(
        window_.begin(), window_.end(), [](const auto& a, const auto& b) { return a.pumpRate < b.pumpRate; });
    v.pumpSpread = high->pumpRate - low->pumpRate;
    return v;
}

std::optional<KickVerdict> KickRule::add(const KickSample& s) {
    if (!std::isfinite(s.timeMs) || !std::isfinite(s.pitVolume) || !std::isfinite(s.returnFlow) ||
        !std::isfinite(s.pumpRate)) {
        return std::nullopt;  // a sensor gap neither raises nor clears
    }
    if (!window_.empty() && s.timeMs < window_.back().timeMs) window_.clear();
    window_.push_back(s);
    const double spanMs = thresholds_.windowSeconds * 1000;
    while (window_.size() > 1 && s.timeMs - window_[1].timeMs >= spanMs) window_.pop_front();

    const bool judged = window_.size() >= kMinSamples && s.timeMs - window_.front().timeMs >= spanMs / 2;
    if (!judged) return std::nullopt;
    KickVerdict v = measure();
    double sum = 0;
    for (const auto& w : window_) sum += std::abs(w.pumpRate);
    const double mean = sum / static_cast<double>(window_.size());
    const bool steady = v.pumpSpread <= std::max(mean * thresholds_.pumpTolerance / 100, kMinSpm);

    bool next = active_;
    if (!active_) {
        next = steady && v.pitGain >= thresholds_.pitGain && v.flowRise >= thresholds_.flowRise;
    } else {
        next = steady && v.pitGain >= thresholds_.pitGain / 2 && v.flowRise >= thresholds_.flowRise / 2;
    }
    if (next == active_) return std::nullopt;
    active_ = next;
    v.active = next;
    return v;
}

}  // namespace farnook::alarms
