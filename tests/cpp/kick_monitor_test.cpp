#include "alarms/kick_monitor.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

using farnook::alarms::classifyTrend;
using farnook::alarms::KickMonitor;

TEST(KickMonitor, ClassifiesWindows) {
    struct Case {
        std::deque<double> window;
        const char* status;
        const char* deltaName;
        const char* delta;
        const char* percentage;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {{100, 101, 101}, "ACTION_STAYING_THE_SAME", "same_by", "0.00", "0.00"},
        {{500, 510, 505}, "ACTION_INCREASING_THEN_DECREASING", "incr_decr_by", "-5.00", "-0.98"},
        {{0, 0}, "ACTION_STAYING_THE_SAME", "same_by", "0.00", "NaN"},
        {{42}, "ACTION_DECREASING_THEN_INCREASING", "decr_incr_by", "NaN", "NaN"},
        {{1, 2, 3, 4}, "ACTION_INCREASING", "incr_by", "1.00", "33.33"},
        {{4, 3, 2}, "ACTION_DECREASING", "decr_by", "-1.00", "-33.33"},
        {{5, 4, 4}, "ACTION_DECREASING", "decr_by", "0.00", "0.00"},
        {{5, 4, 6}, "ACTION_DECREASING_THEN_INCREASING", "decr_incr_by", "2.00", "50.00"},
        {{0, 5}, "ACTION_INCREASING", "incr_by", "5.00", "NaN"},
        {{nan, 5, 6}, "ACTION_DECREASING_THEN_INCREASING", "decr_incr_by", "1.00", "20.00"},
    };
    for (const auto& c : cases) {
        auto t = classifyTrend(c.window);
        SCOPED_TRACE(c.status);
        EXPECT_EQ(t.status, c.status);
        EXPECT_EQ(t.deltaName, c.deltaName);
        EXPECT_EQ(t.delta, c.delta);
        EXPECT_EQ(t.percentage, c.percentage);
        auto json = t.toJson();
        EXPECT_EQ(json.at(c.deltaName).as_string(), c.delta);
    }
}

TEST(KickMonitor, KeepsTheLastFiveValuesOfEachField) {
    KickMonitor monitor;
    for (int i = 1; i <= 7; ++i) {
        monitor.add(boost::json::object{{"well_id", "W-1"},
                                        {"measured_depth", i * 10},
                                        {"active_pit_volume", std::to_string(500 + i)},
                                        {"methane_1", -999.25}});
    }
    EXPECT_EQ(monitor.wellId(), "W-1");
    EXPECT_EQ(monitor.windows()[0], (std::deque<double>{30, 40, 50, 60, 70}));
    EXPECT_EQ(monitor.windows()[1], (std::deque<double>{503, 504, 505, 506, 507}));  // texts read as numbers
    EXPECT_EQ(monitor.windows()[2].size(), 5u);                                      // absent: NaN values
    EXPECT_TRUE(std::isnan(monitor.windows()[2].back()));
    EXPECT_EQ(monitor.windows()[3].back(), -999.25);
}

TEST(KickMonitor, FirstRecordHasNoPairYet) {
    KickMonitor monitor;
    auto statuses = monitor.add(boost::json::object{{"measured_depth", 100}});
    EXPECT_EQ(statuses[0].status, "ACTION_DECREASING_THEN_INCREASING");
    EXPECT_EQ(statuses[0].delta, "NaN");
    EXPECT_EQ(statuses[0].percentage, "NaN");
}

namespace {

struct Step {
    double pit, flow, spm;
};

// A recorded sequence: one record every 30 s from t = 0, each a step of the three kick measures.
std::vector<boost::json::object> recorded(const std::vector<Step>& steps) {
    std::vector<boost::json::object> out;
    double t = 1.7e12;
    for (const auto& s : steps) {
        out.push_back({{"timestamp", t},
                       {"active_pit_volume", s.pit},
                       {"return_flow", s.flow},
                       {"total_spm_annulus", s.spm},
                       {"well_id", "W-1"}});
        t += 30'000;
    }
    return out;
}

// Steady drilling for `n` records, then `m` records rising by the given steps per record.
std::vector<Step> ramp(int n, int m, Step start, Step perRecord) {
    std::vector<Step> s(static_cast<std::size_t>(n), start);
    for (int i = 1; i <= m; ++i)
        s.push_back(
            {start.pit + perRecord.pit * i, start.flow + perRecord.flow * i, start.spm + perRecord.spm * i});
    return s;
}

}  // namespace

TEST(KickRule, WarnsOnPitGainAndFlowRiseWithSteadyPumps) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int raisedAt;  // index of the record that raises the warning, -1 for none
    };
    const Case cases[] = {
        // +2.5 bbl and +2.5 % a record: 10 of each after four records (2 min) of the 5 min window.
        {"influx while drilling", ramp(12, 8, {500, 48, 120}, {2.5, 2.5, 0}), 15},
        {"pumps off, well flowing", ramp(12, 8, {500, 0, 0}, {2.5, 2.5, 0}), 15},
        {"pumps brought up move pit and flow", ramp(12, 8, {500, 24, 60}, {2.5, 4, 10}), -1},
        {"mud transferred into the active pit", ramp(12, 8, {500, 48, 120}, {2.5, 0, 0}), -1},
        {"return flow up, no pit gain", ramp(12, 8, {500, 48, 120}, {0, 2.5, 0}), -1},
        {"slow seepage under the gain threshold", ramp(12, 8, {500, 48, 120}, {0.5, 2.5, 0}), -1},
        {"pump noise within tolerance", ramp(12, 8, {500, 48, 120}, {2.5, 2.5, 0.5}), 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KickMonitor monitor;
        int raised = -1;
        int index = 0;
        for (const auto& r : recorded(c.steps)) {
            auto verdict = monitor.checkKick(r);
            if (verdict && verdict->active && raised < 0) raised = index;
            ++index;
        }
        EXPECT_EQ(raised, c.raisedAt);
    }
}

TEST(KickRule, ClearsOnceTheGainFallsBackAndIgnoresSensorGaps) {
    KickMonitor monitor;
    std::vector<Step> steps = ramp(12, 8, {500, 48, 120}, {2.5, 2.5, 0});
    // Held high (the window keeps seeing the gain), then a sensor gap, then back to where it was.
    for (int i = 0; i < 3; ++i) steps.push_back(steps.back());
    steps.push_back({-999.25, 68, 120});
    for (int i = 0; i < 12; ++i) steps.push_back({500, 48, 120});
    std::vector<std::pair<int, bool>> changes;
    int index = 0;
    for (const auto& r : recorded(steps)) {
        if (auto verdict = monitor.checkKick(r)) changes.emplace_back(index, verdict->active);
        ++index;
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], std::make_pair(15, true));
    EXPECT_FALSE(changes[1].second);
    EXPECT_GT(changes[1].first, 23);  // not at the gap (record 23)
}

TEST(KickRule, TakesThresholdsFromSettings) {
    KickMonitor monitor;
    monitor.applySettings(boost::json::object{{"kick_pit_gain", "20"},
                                              {"kick_flow_rise", 5},
                                              {"kick_window_seconds", -1},
                                              {"kick_pump_tolerance", "x"}});
    const auto& t = monitor.kickRule().thresholds();
    EXPECT_EQ(t.pitGain, 20);
    EXPECT_EQ(t.flowRise, 5);
    EXPECT_EQ(t.windowSeconds, 300);  // a negative window is refused
    EXPECT_EQ(t.pumpTolerance, 5);    // not a number: kept
    int raised = -1, index = 0;
    for (const auto& r : recorded(ramp(12, 8, {500, 48, 120}, {2.5, 2.5, 0}))) {
        auto verdict = monitor.checkKick(r);
        if (verdict && verdict->active && raised < 0) raised = index;
        ++index;
    }
    EXPECT_EQ(raised, 19);  // 20 bbl takes eight records
}
