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
