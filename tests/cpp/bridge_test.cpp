/*
 * Drives the bridge the way a page does: a JSON frame goes in under a window label, and the frames
 * delivered back to that window are read from a recording backend. Work posted to the main loop
 * runs only when a test drains the backend, so each test drains before it looks. The tests fix the
 * protocol: a frame with an id gets one answer, "ok" or "error", one without gets none, and events
 * go to windows unasked. The HTTP test adds a real loopback server on its own thread.
 */
#include "bridge/bridge.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "recording_windows.h"

using farnook::bridge::Bridge;
using farnook::host::HostCommands;
using farnook::host::Windows;
using farnook::testing::RecordingWindows;
namespace json = boost::json;

namespace {

// The members depend on each other in the order they are declared: windows uses native, commands
// uses windows, bridge uses both. C++ builds them in that order and destroys them in reverse, so
// reordering them would hand out references to objects not yet built.
struct BridgeFixture : ::testing::Test {
    RecordingWindows native;
    Windows windows{native};
    // Both values come back in later checks: the name as the title of an untitled dialog, and the
    // two together as the User-Agent "Rig Viewer/9.1".
    HostCommands commands{windows, {.productName = "Rig Viewer", .version = "9.1"}};
    Bridge bridge{windows, commands};

    // Replies are delivered to the calling window, so "main" has to exist before the first frame.
    void SetUp() override { windows.create("main", {}); }

    // Sends one frame from "main" and returns the frames it got back.
    std::vector<json::object> send(const std::string& frame) {
        // Cleared first so that the result holds the answers to this frame alone. The drain must
        // come before the frames are read, as an operation may post its reply instead of giving it
        // at once.
        native.delivered.clear();
        EXPECT_NO_THROW(bridge.handle("main", frame));
        native.drain();
        return native.framesFor("main");
    }
    // For frames that must be answered exactly once. A wrong count is recorded without stopping
    // the test; with no reply at all the caller gets an empty object, whose members read as null.
    json::object single(const std::string& frame) {
        auto replies = send(frame);
        EXPECT_EQ(replies.size(), 1u) << frame;
        return replies.empty() ? json::object{} : replies[0];
    }
};

TEST_F(BridgeFixture, BadFramesGetErrorRepliesWhenTheyHaveAnId) {
    // Not JSON, not an object, no id: nothing to answer to.
    for (const char* frame :
         {"", "{", "not json", "[1,2]", "null", "{\"v\":2,\"op\":\"nope\"}", "{\"v\":3,\"op\":\"command\"}"})
        EXPECT_TRUE(send(frame).empty()) << frame;

    struct Case {
        const char* frame;
        const char* error;  // part of the error text
    };
    // The version must be the number 2: a lower one, a missing one and the string "1" all fail,
    // though the op is valid. The later rows have the right version and fail one step further on:
    // the op, its arguments, the window it names, or a file: target that may not be opened or
    // fetched.
    const Case cases[] = {
        {R"({"v":1,"id":1,"op":"window.exists","label":"main"})", "version"},
        {R"({"id":2,"op":"window.exists","label":"main"})", "version"},
        {R"({"v":"1","id":3,"op":"window.exists"})", "version"},
        {R"({"v":2,"id":4,"op":"teleport"})", "unknown op teleport"},
        {R"({"v":2,"id":5})", "op"},
        {R"({"v":2,"id":6,"op":"command","args":{}})", "name"},
        {R"({"v":2,"id":7,"op":"command","name":"greet","args":[1]})", "args"},
        {R"({"v":2,"id":8,"op":"command","name":"greet","args":{}})",
         "command greet missing required key name"},
        {R"({"v":2,"id":9,"op":"window.create","options":{}})", "label"},
        {R"({"v":2,"id":10,"op":"window.op","label":"ghost","action":"show"})", "ghost"},
        {R"({"v":2,"id":11,"op":"shell.open","target":"file:///etc/passwd"})", "refused"},
        {R"({"v":2,"id":12,"op":"http.request","url":"file:///etc/passwd"})", "refused"},
    };
    for (const auto& c : cases) {
        json::object reply = single(c.frame);
        EXPECT_EQ(reply["v"], farnook::bridge::kProtocolVersion) << c.frame;
        // An answer has either "ok" or "error"; a page that tests for one can rely on the other
        // being absent.
        EXPECT_FALSE(reply.contains("ok")) << c.frame;
        ASSERT_TRUE(reply.contains("error")) << c.frame;
        EXPECT_NE(std::string(reply["error"].as_string()).find(c.error), std::string::npos)
            << c.frame << " -> " << reply["error"];
    }
}

TEST_F(BridgeFixture, CommandsAnswerWithTheirId) {
    json::object reply = single(R"({"v":2,"id":41,"op":"command","name":"greet","args":{"name":"Ada"}})");
    EXPECT_EQ(reply["id"], 41);
    EXPECT_EQ(reply["ok"], "Hello, Ada! You've been greeted from the native host!");
}

TEST_F(BridgeFixture, WindowCreateRepliesExactlyOnce) {
    json::object created =
        single(R"({"v":2,"id":1,"op":"window.create","label":"help","options":{"width":300}})");
    // Success without a result is "ok": null. contains has to be asked first, because operator[]
    // would insert a null member where there is none and the check would pass on an error reply.
    EXPECT_TRUE(created.contains("ok") && created["ok"].is_null());
    EXPECT_EQ(native.lastOptions.width, 300);
    // The request gave only a width, so 600 is the default height.
    EXPECT_EQ(native.lastOptions.height, 600);

    // The label is the identity of a window: a second create is refused, and the first window is
    // still there for the check below.
    json::object again = single(R"({"v":2,"id":2,"op":"window.create","label":"help"})");
    EXPECT_EQ(again["error"], "a window with label `help` already exists");

    EXPECT_EQ(single(R"({"v":2,"id":3,"op":"window.exists","label":"help"})")["ok"], true);
    EXPECT_EQ(single(R"({"v":2,"id":4,"op":"window.exists","label":"nope"})")["ok"], false);
}

TEST_F(BridgeFixture, WindowOpsDefaultToTheCallingWindow) {
    windows.create("help", {});
    // Names no label, so the operation applies to the window that sent the frame; the next one
    // names "help" and leaves "main" alone.
    single(R"({"v":2,"id":1,"op":"window.op","action":"setTitle","value":"Hi"})");
    single(R"({"v":2,"id":2,"op":"window.op","label":"help","action":"hide"})");
    ASSERT_EQ(native.applied.size(), 2u);
    EXPECT_EQ(native.applied[0].label, "main");
    EXPECT_EQ(native.applied[0].value, "Hi");
    EXPECT_EQ(native.applied[1].label, "help");
}

TEST_F(BridgeFixture, DialogsUseTheBackendOrSayThePageDrawsThem) {
    native.dialogAnswer = false;
    json::object confirm = single(
        R"({"v":2,"id":1,"op":"dialog.confirm","message":"Delete?","title":"Wells","type":"warning","okLabel":"Yes","cancelLabel":"No"})");
    EXPECT_EQ(confirm["ok"], false);
    ASSERT_EQ(native.dialogs.size(), 1u);
    EXPECT_TRUE(native.dialogs[0].confirm);
    EXPECT_EQ(native.dialogs[0].message, "Delete?");
    EXPECT_EQ(native.dialogs[0].okLabel, "Yes");
    EXPECT_EQ(native.dialogs[0].cancelLabel, "No");

    // An empty answer means the backend draws no dialogs. The page then gets an error it can
    // recognise and act on, but the backend is asked first, which is why a second dialog is
    // recorded.
    native.dialogAnswer = std::nullopt;
    EXPECT_EQ(single(R"({"v":2,"id":2,"op":"dialog.message","message":"Done"})")["error"],
              "dialogs are drawn by the page");
    ASSERT_EQ(native.dialogs.size(), 2u);
    EXPECT_FALSE(native.dialogs[1].confirm);
    EXPECT_EQ(native.dialogs[1].title, "Rig Viewer") << "an untitled dialog takes the product name";
}

// Operations are found by name in one table; the program adds those that reach a feature.
TEST_F(BridgeFixture, AddedOperationsAnswerByName) {
    std::vector<std::pair<std::string, json::object>> calls;
    bridge.addOperation("probe.echo",
                        [&](const std::string& label, const json::object& frame, const Bridge::Reply& reply) {
                            calls.emplace_back(label, frame);
                            reply.ok(frame.at("value"));
                        });
    bridge.addOperation("probe.refuse", [](const std::string&, const json::object&,
                                           const Bridge::Reply& reply) { reply.refuse("no probes today"); });
    // An exception must not leave handle, which send checks. It becomes an error reply with
    // "internal error: " before the exception's own text.
    bridge.addOperation("probe.throw", [](const std::string&, const json::object&, const Bridge::Reply&) {
        throw std::runtime_error("probe broke");
    });
    bridge.addOperation("probe.later",
                        [&](const std::string&, const json::object&, const Bridge::Reply& reply) {
                            // Captures reply by value: the reference ends with the call, while the
                            // posted function runs later, in the drain. The copy still knows which
                            // window and id to answer.
                            native.post([reply] { reply.ok("later"); });
                        });

    struct Case {
        const char* frame;
        const char* member;  // "ok" or "error"
        json::value value;
    };
    // "probe" fails although four names begin with it, so names are matched whole. store.record
    // and worker.start are unknown as well, since the bridge has them only after the program adds
    // them.
    const Case cases[] = {
        {R"({"v":2,"id":1,"op":"probe.echo","value":[1,"a"]})", "ok", json::array{1, "a"}},
        {R"({"v":2,"id":2,"op":"probe.refuse"})", "error", "no probes today"},
        {R"({"v":2,"id":3,"op":"probe.throw"})", "error", "internal error: probe broke"},
        {R"({"v":2,"id":4,"op":"probe.later"})", "ok", "later"},
        {R"({"v":2,"id":5,"op":"probe"})", "error", "unknown op probe"},
        {R"({"v":2,"id":6,"op":"store.record","record":{}})", "error", "unknown op store.record"},
        {R"({"v":2,"id":7,"op":"worker.start","kind":"feed"})", "error", "unknown op worker.start"},
    };
    for (const auto& c : cases) {
        json::object reply = single(c.frame);
        EXPECT_EQ(reply["id"], json::parse(c.frame).at("id")) << c.frame;
        ASSERT_TRUE(reply.contains(c.member)) << c.frame << " -> " << reply;
        EXPECT_EQ(reply[c.member], c.value) << c.frame;
    }
    // One call, from the first case; the other frames did not reach the echo handler.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "main");
    EXPECT_EQ(calls[0].second.at("op"), "probe.echo");

    // A frame without an id runs the operation and gets no answer.
    EXPECT_TRUE(send(R"({"v":2,"op":"probe.echo","value":1})").empty());
    // The count went up, so the operation did run; only its answer was dropped for want of an id.
    EXPECT_EQ(calls.size(), 2u);

    // A name can be registered once, and built-in names count as taken, so an added operation
    // cannot replace one silently.
    for (const char* taken : {"probe.echo", "command", "window.create", "log"})
        EXPECT_THROW(bridge.addOperation(taken, [](auto&&...) {}), std::logic_error) << taken;
}

TEST_F(BridgeFixture, EventsReachEveryWindow) {
    windows.create("help", {});
    // Both windows exist by now; clearing here leaves exactly one frame per window to find.
    native.delivered.clear();
    bridge.broadcastEvent("single-instance", json::object{{"args", json::array{"a"}}, {"cwd", "/"}});
    for (const char* label : {"main", "help"}) {
        auto frames = native.framesFor(label);
        ASSERT_EQ(frames.size(), 1u) << label;
        EXPECT_EQ(frames[0]["v"], farnook::bridge::kProtocolVersion);
        EXPECT_EQ(frames[0]["event"], "single-instance");
        EXPECT_EQ(frames[0]["payload"].at("cwd"), "/");
    }
}

// One HTTP exchange over a real loopback socket: records the request, sends a fixed answer.
struct OneShotServer {
    int listener = -1;
    int port = 0;
    std::string request;
    std::thread thread;

    explicit OneShotServer(std::string answer) {
        // sin_port stays 0, which asks the system for a free port, and getsockname reads back the
        // one it chose. Tests running side by side thus do not compete for a fixed number.
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Before the thread starts, so a client can connect as soon as the constructor returns;
        // the connection waits in the queue until accept takes it.
        listen(listener, 1);
        // answer is copied because the constructor's parameter is gone while the thread still
        // runs. request is written by this thread, so read it only after joining.
        thread = std::thread([this, answer] {
            int fd = accept(listener, nullptr, nullptr);
            char buf[4096];
            // Headers, then the body announced by Content-Length.
            while (true) {
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
                auto end = request.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                auto cl = request.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", and stoul stops at the line end. Without
                // the header the body counts as empty.
                std::size_t body = cl == std::string::npos ? 0 : std::stoul(request.substr(cl + 16));
                // end + 4 is the first byte after the blank line. For the body {"a":1} the loop
                // ends once 7 bytes follow it, even if they came in a later recv.
                if (request.size() >= end + 4 + body) break;
            }
            // MSG_NOSIGNAL turns a client that has already hung up into a failed send instead of a
            // SIGPIPE that would end the test program.
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(fd);
        });
    }
    ~OneShotServer() {
        // A test that has joined the thread itself leaves nothing to join here. The listener is
        // closed last because the thread accepts on it.
        if (thread.joinable()) thread.join();
        close(listener);
    }
};

TEST_F(BridgeFixture, HttpRequestsComeBackOnTheMainLoop) {
    OneShotServer server(
        "HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nX-Well: 7\r\nContent-Length: 5\r\n"
        "Connection: close\r\n\r\nhello");
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/depth?unit=m";
    native.delivered.clear();
    // Calls handle directly because send drains just once, too early for an answer that has to
    // cross a socket first.
    bridge.handle("main", json::serialize(json::object{{"v", 2},
                                                       {"id", 5},
                                                       {"op", "http.request"},
                                                       {"url", url},
                                                       {"method", "POST"},
                                                       {"headers", {{"X-Token", "abc"}}},
                                                       {"body", "{\"a\":1}"}}));
    // Waits up to 1000 * 10 ms, about ten seconds, and stops at the first delivery. The reply can
    // only appear through drain, that is, on this thread.
    for (int i = 0; i < 1000 && native.delivered.empty(); ++i) {
        native.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Must come before server.request is read: the join ends the writing and makes it visible
    // here.
    server.thread.join();
    auto replies = native.framesFor("main");
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0].contains("ok")) << replies[0];
    const auto& ok = replies[0]["ok"].as_object();
    EXPECT_EQ(ok.at("status"), 201);
    EXPECT_EQ(ok.at("body"), "hello");
    // Response header names reach the page in lower case; the request's own X-Token goes out as it
    // was written.
    EXPECT_EQ(ok.at("headers").at("x-well"), "7");
    // rfind from position 0 can only match at the start, so this checks the request line as a
    // prefix, query included.
    EXPECT_EQ(server.request.rfind("POST /depth?unit=m HTTP/1.1\r\n", 0), 0u) << server.request;
    EXPECT_NE(server.request.find("X-Token: abc\r\n"), std::string::npos);
    EXPECT_NE(server.request.find("User-Agent: Rig Viewer/9.1\r\n"), std::string::npos) << server.request;
    EXPECT_NE(server.request.find("\r\n\r\n{\"a\":1}"), std::string::npos);
}

TEST_F(BridgeFixture, LogLinesGetNoReply) {
    // The frame has no id, and a log line is not echoed back as an event either.
    EXPECT_TRUE(send(R"({"v":2,"op":"log","level":"warning","message":"console line"})").empty());
}

}  // namespace
