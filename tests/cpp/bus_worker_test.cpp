// Delivery rules of the bus between pages and native workers, and the worker runtime's life cycle.
#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "bus/bus_hub.h"
#include "bus/bus_values.h"
#include "workers/worker.h"
#include "workers/worker_runtime.h"

using namespace farnook;
namespace json = boost::json;

namespace {

// Collects what a page or a worker received, in order, from any thread.
struct Inbox {
    // Guards items while pushes may still come. Tests that index items directly take no lock, so
    // they must first wait for, or count, the pushes they caused.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<json::value> items;

    void push(json::value v) {
        std::lock_guard lock(mutex);
        items.push_back(std::move(v));
        changed.notify_all();
    }
    // Here n is the total since the inbox was made, not the number of new items. The predicate is
    // checked before sleeping too, so items that came before the call count, and false means the
    // limit passed first.
    bool waitFor(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return items.size() >= n; });
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return items.size();
    }
};

// The callback keeps a reference to the inbox, so no post may reach this member once the inbox is
// gone. It drops the channel name, which is why tests use one inbox per thing they tell apart.
bus::Deliver into(Inbox& inbox) {
    return [&inbox](const std::string&, const json::value& m) { inbox.push(m); };
}

// A worker that echoes page messages back, and relays between the page and the channel "echo_channel".
class EchoWorker final : public workers::Worker {
public:
    void start(workers::WorkerContext& c) override {
        // Two endpoints on one channel let a test see a post from the first arrive at the second.
        // Both callbacks hold the context by reference, so it has to outlive them.
        endpoint_ = c.openEndpoint("echo_channel", [&c](const json::value& m) {
            c.postToPage(json::object{{"heard", m}});
        });
        second_ = c.openEndpoint("echo_channel", [&c](const json::value& m) {
            c.postToPage(json::object{{"second_heard", m}});
        });
    }
    void message(workers::WorkerContext& c, const json::value& data) override {
        // The first matching key decides, in the order throw, close, bus; an object with none of
        // them is echoed unchanged. Data that is not an object makes as_object throw as well.
        const auto& o = data.as_object();
        if (o.contains("throw")) throw std::runtime_error("asked to fail");
        if (o.contains("close")) {
            c.close();
            return;
        }
        if (o.contains("bus")) {
            // Posting as endpoint_ makes that endpoint the poster, which the hub skips, so the
            // page should get "second_heard" and no "heard".
            c.postOnBus(endpoint_, "echo_channel", o.at("bus"));
            return;
        }
        c.postToPage(data);
    }

private:
    bus::MemberId endpoint_ = 0, second_ = 0;
};

struct PageEvent {
    std::string label, event;
    json::value payload;
};

struct RuntimeFixture : ::testing::Test {
    bus::BusHub hub;
    Inbox pageEvents;
    // Declared last so that it is destroyed first: its callback pushes into pageEvents and its
    // workers join the hub, so both must still exist while it shuts down.
    std::unique_ptr<workers::WorkerRuntime> runtime;

    void SetUp() override {
        // SetUp runs before each test, so the same kind name is registered again every time.
        workers::registerWorkerKind("test_echo", [] { return std::make_unique<EchoWorker>(); });
        runtime = std::make_unique<workers::WorkerRuntime>(
            hub, workers::RuntimePaths{std::filesystem::temp_directory_path(), {}},
            [this](const std::string& label, const std::string& event, json::value payload) {
                pageEvents.push(
                    json::object{{"label", label}, {"event", event}, {"payload", std::move(payload)}});
            });
    }
};

}  // namespace

TEST(BusHub, PagePostReachesOtherWindowsButNeverItself) {
    bus::BusHub hub;
    Inbox dashboard, gotoWindow, other;
    hub.join("dashboard", "goto_channel", into(dashboard));
    hub.join("goto", "goto_channel", into(gotoWindow));
    hub.join("dashboard", "comments", into(other));

    hub.postFromPage("goto", "goto_channel", json::object{{"action", "go_to_date_time"}, {"data", 1}});
    // There is no wait here because postFromPage delivers to page members before it returns.
    ASSERT_EQ(dashboard.size(), 1u);
    EXPECT_EQ(dashboard.items[0].at("action").as_string(), "go_to_date_time");
    EXPECT_EQ(gotoWindow.size(), 0u);  // the poster's own page delivers locally, the hub does not echo
    EXPECT_EQ(other.size(), 0u);
}

TEST(BusHub, SaysWhichChannelsOthersHearAndWhenThatChanges) {
    bus::BusHub hub;
    int changes = 0;
    hub.onMembershipChange([&] { ++changes; });
    Inbox a, b;
    hub.join("dashboard", "comments", into(a));
    auto gotoMember = hub.join("goto", "goto_channel", into(b));
    const auto worker = hub.join("worker:3", "comments", into(b));
    // Channels count by who else has joined them. For "dashboard", "comments" is in the set
    // because of worker:3; for "goto", its own "goto_channel" is missing because nobody else is on
    // it.
    EXPECT_EQ(hub.channelsHeardBeyond("dashboard"), (std::set<std::string>{"comments", "goto_channel"}));
    EXPECT_EQ(hub.channelsHeardBeyond("goto"), (std::set<std::string>{"comments"}));
    EXPECT_EQ(changes, 3);
    hub.leave(gotoMember);
    hub.leave(gotoMember);  // already gone: no change
    hub.leaveAll("nobody");
    // Three joins and one real leave make 4. Leaving twice, or removing a label without members,
    // must not call the callback.
    EXPECT_EQ(changes, 4);
    hub.leave(worker);
    EXPECT_EQ(hub.channelsHeardBeyond("dashboard"), std::set<std::string>{});
    // An empty function removes the callback, so the real departure of "dashboard" that follows
    // leaves the count at 5.
    hub.onMembershipChange({});
    hub.leaveAll("dashboard");
    EXPECT_EQ(changes, 5);
}

TEST(BusHub, PostWithoutListenersAndLateJoinersSeeNothing) {
    bus::BusHub hub;
    EXPECT_NO_THROW(hub.postFromPage("dashboard", "params_channel", json::object{{"action", "x"}}));
    Inbox late;
    hub.join("highlights", "comments", into(late));
    EXPECT_EQ(late.size(), 0u);  // no history
    hub.postFromPage("dashboard", "comments", json::object{{"action", "annotation_added"}});
    EXPECT_EQ(late.size(), 1u);
}

// What a worker writes for the values JSON lacks; the page reads these tags (tests/ui/bus.test.ts).
TEST(BusValues, WorkersWriteDatesAndEveryDoubleAsThePageReadsThem) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        json::value written;
        const char* text;
    };
    // The text is parsed before comparing, so its spelling (5E-1 for 0.5) does not matter, but the
    // kind of number does: Boost.JSON does not hold an integer equal to a double. Whole values
    // such as -999.0 must therefore be written as integers. Minus zero needs a tag because an
    // integer 0 has no sign.
    const Case cases[] = {
        {"a date", bus::dateValue(1765807200000.0), R"({"$date":1765807200000})"},
        {"a date with a fraction of a ms", bus::dateValue(0.5), R"({"$date":5E-1})"},
        {"no date", bus::dateValue(std::nullopt), R"({"$date":null})"},
        {"a time that is not finite", bus::dateValue(inf), R"({"$date":null})"},
        {"NaN", bus::numberValue(std::nan("")), R"({"$number":"NaN"})"},
        {"infinity", bus::numberValue(inf), R"({"$number":"Infinity"})"},
        {"minus infinity", bus::numberValue(-inf), R"({"$number":"-Infinity"})"},
        {"minus zero", bus::numberValue(-0.0), R"({"$number":"-0"})"},
        {"zero", bus::numberValue(0.0), "0"},
        {"a whole number", bus::numberValue(-999.0), "-999"},
        {"a fraction", bus::numberValue(-999.25), "-9.9925E2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, json::parse(c.text));
    }
}

TEST(BusHub, LeavingStopsDelivery) {
    bus::BusHub hub;
    Inbox a;
    auto id = hub.join("a", "ch", into(a));
    hub.join("a", "ch2", into(a));
    // Ends one membership of "a" and leaves the one on "ch2" in place, which leaveAll then has to
    // remove.
    hub.leave(id);
    hub.postFromPage("b", "ch", 1);
    hub.leaveAll("a");
    hub.postFromPage("b", "ch2", 2);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(hub.memberCount("ch2"), 0u);
}

TEST_F(RuntimeFixture, WorkerAnswersThePageInOrder) {
    std::string error;
    auto id = runtime->start("dashboard", "test_echo", error);
    ASSERT_NE(id, 0u) << error;
    for (int i = 0; i < 1000; ++i) runtime->post("dashboard", id, json::object{{"n", i}});
    ASSERT_TRUE(pageEvents.waitFor(1000));
    for (int i = 0; i < 1000; ++i) {
        // Reading items without the lock is fine here, since all 1000 echoes have arrived and
        // nothing else is posted.
        const auto& e = pageEvents.items[static_cast<std::size_t>(i)].as_object();
        EXPECT_EQ(e.at("event").as_string(), "worker.message");
        EXPECT_EQ(e.at("payload").at("data").at("n").as_int64(), i);
    }
}

TEST_F(RuntimeFixture, BusBetweenPageAndWorkerKeepsOrderAndSkipsThePoster) {
    std::string error;
    auto id = runtime->start("dashboard", "test_echo", error);
    ASSERT_NE(id, 0u);
    Inbox page;
    // The worker opens its endpoints in its own time, so the loop below waits for three members:
    // this page and the two endpoints. The hub keeps no history, so numbers posted earlier would
    // be lost to the worker and the counts below would fall short.
    hub.join("dashboard", "echo_channel", into(page));
    while (hub.memberCount("echo_channel") < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // Page to worker: both worker endpoints hear each post, in order.
    for (int i = 0; i < 1000; ++i) hub.postFromPage("goto", "echo_channel", i);
    // Each of the 1000 posts is reported once by each of the two endpoints, which makes 2000
    // events.
    ASSERT_TRUE(pageEvents.waitFor(2000));
    // Each endpoint has its own counter because order is promised per endpoint; how the two
    // streams interleave is left open.
    int heard = 0, secondHeard = 0;
    for (const auto& e : pageEvents.items) {
        const auto& data = e.at("payload").at("data").as_object();
        if (auto* v = data.if_contains("heard")) {
            EXPECT_EQ(v->as_int64(), heard++);
        }
        if (auto* v = data.if_contains("second_heard")) {
            EXPECT_EQ(v->as_int64(), secondHeard++);
        }
    }
    EXPECT_EQ(heard, 1000);
    EXPECT_EQ(secondHeard, 1000);
    EXPECT_EQ(page.size(), 1000u);

    // Worker to bus: its other endpoint hears it, the posting one does not, the page does.
    std::size_t before = pageEvents.size();
    runtime->post("dashboard", id, json::object{{"bus", "from-worker"}});
    ASSERT_TRUE(page.waitFor(1001));
    ASSERT_TRUE(pageEvents.waitFor(before + 1));
    // Gives a wrong extra event time to arrive. Without the pause the count below could pass
    // before the posting endpoint's own echo showed up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pageEvents.size(), before + 1);
    EXPECT_TRUE(pageEvents.items.back().at("payload").at("data").as_object().contains("second_heard"));
}

TEST_F(RuntimeFixture, ErrorsReachThePageAndTheWorkerGoesOn) {
    std::string error;
    auto id = runtime->start("dashboard", "test_echo", error);
    runtime->post("dashboard", id, json::object{{"throw", true}});
    runtime->post("dashboard", id, json::object{{"after", 1}});
    // The second event proves that the exception did not end the worker's loop: the message posted
    // after the failing one is still echoed, and after the error.
    ASSERT_TRUE(pageEvents.waitFor(2));
    EXPECT_EQ(pageEvents.items[0].at("event").as_string(), "worker.error");
    EXPECT_EQ(pageEvents.items[0].at("payload").at("message").as_string(), "asked to fail");
    EXPECT_EQ(pageEvents.items[1].at("event").as_string(), "worker.message");
}

TEST_F(RuntimeFixture, SelfCloseTerminateAndUnknownKinds) {
    std::string error;
    EXPECT_EQ(runtime->start("dashboard", "no_such_kind", error), 0u);
    EXPECT_EQ(error, "unknown worker kind: no_such_kind");

    auto a = runtime->start("dashboard", "test_echo", error);
    runtime->post("dashboard", a, json::object{{"close", true}});
    ASSERT_TRUE(pageEvents.waitFor(1));
    EXPECT_EQ(pageEvents.items[0].at("event").as_string(), "worker.closed");
    // Once "worker.closed" has reached the page, the id is dead and post reports that by returning
    // false.
    EXPECT_FALSE(runtime->post("dashboard", a, json::object{{"x", 1}}));

    auto b = runtime->start("goto", "test_echo", error);
    auto c = runtime->start("goto", "test_echo", error);
    // An id works just for the label that started it, even while the worker is running.
    EXPECT_FALSE(runtime->post("dashboard", b, json::object{{"x", 1}}));  // another window's worker
    runtime->terminateAll("goto");
    // No wait is needed: terminateAll returns when the workers of "goto" are gone. The first
    // worker closed itself earlier, so none is left.
    EXPECT_EQ(runtime->running(), 0u);
    EXPECT_FALSE(runtime->post("goto", c, json::object{{"x", 1}}));
    // Covers all three workers, as closing and terminating must both take a worker's endpoints off
    // the hub.
    EXPECT_EQ(hub.memberCount("echo_channel"), 0u);
}
