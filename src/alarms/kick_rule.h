#pragma once
// The kick warning rule: formation fluid entering the well shows at surface as a pit gain together with more
// flow coming back than is pumped in. Over a sliding time window the rule watches the active pit volume, the
// return flow and the pump rate; it raises when the pit has gained and the return flow has risen by their
// thresholds while the pumps held steady (a change of pump rate alone moves both, so it is no kick sign), and
// clears once either rise falls below half its threshold or the pumps change. docs/alarms.md states the rule.
// Not thread-safe; the kick monitor runs it on its worker thread.
#include <deque>
#include <optional>

namespace farnook::alarms {

struct KickThresholds {
    double windowSeconds = 300;  // the span the rises are measured over
    double pitGain = 10;         // active pit volume gain, in the received unit (bbl)
    double flowRise = 10;        // return flow rise, in the received unit (% of full flow)
    double pumpTolerance = 5;  // the pump rate may vary by this many percent (and 1 spm) and still be steady
};

struct KickSample {
    double timeMs;
    double pitVolume;
    double returnFlow;
    double pumpRate;
};

struct KickVerdict {
    bool active = false;
    double pitGain = 0;
    double flowRise = 0;
    double pumpSpread = 0;
    double windowSeconds = 0;
};

class KickRule {
public:
    void setThresholds(const KickThresholds& thresholds) { thresholds_ = thresholds; }
    const KickThresholds& thresholds() const { return thresholds_; }

    // Adds a sample (times must not go back; a sample older than the newest restarts the window). Returns the
    // verdict when the warning starts or ends, nothing otherwise.
    std::optional<KickVerdict> add(const KickSample& sample);

    bool active() const { return active_; }
    // The measures over the current window.
    KickVerdict measure() const;

private:
    KickThresholds thresholds_;
    std::deque<KickSample> window_;
    bool active_ = false;
};

}  // namespace farnook::alarms
