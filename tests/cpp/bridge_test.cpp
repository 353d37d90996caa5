#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include "recording_windows.h"

using farnook::bridge::Bridge;
using farnook::host::HostCommands;
using farnook::host::Windows;
using farnook::testing::RecordingWindows;
namespace json = boost::json;

namespace {

struct BridgeFixture : ::testing::Test {
    RecordingWindows native;
    Windows windows{native};
    HostCommands commands{windows};
    Bridge bridge{windows, commands};

    void SetUp() override { windows.create("main", {}); }

    // Sends one frame from "main" and returns the frames it got back.
    std::vector<json::object> send(const std::string& frame) {
        native.delivered.clear();
        EXPECT_NO_THROW(bridge.handle("main", frame));
        native.drain();
        return native.framesFor("main");
    }
    json::object single(const std::string& frame) {
        auto replies = send(frame);
        EXPECT_EQ(replies.size(), 1u) << frame;
        return replies.empty() ? json::object{} : replies[0];
    }
};

TEST_F(BridgeFixture, BadFramesGetErrorRepliesWhenTheyHaveAnId) {
    // Not JSON, not an object, no id: nothing to answer to.
    for (const char* frame :
         {"", "{", "not json", "[1,2]", "null", "{\"v\":1,\"op\":\"nope\"}", "{\"v\":2,\"op\":\"command\"}"})
        EXPECT_TRUE(send(frame).empty()) << frame;

    struct Case {
        const char* frame;
        const char* error;  // part of the error text
    };
    const Case cases[] = {
        {R"({"v":2,"id":1,"op":"window.exists","label":"main"})", "version"},
        {R"({"id":2,"op":"window.exists","label":"main"})", "version"},
        {R"({"v":"1","id":3,"op":"window.exists"})", "version"},
        {R"({"v":1,"id":4,"op":"teleport"})", "unknown op teleport"},
        {R"({"v":1,"id":5})", "op"},
        {R"({"v":1,"id":6,"op":"command","args":{}})", "name"},
        {R"({"v":1,"id":7,"op":"command","name":"greet","args":[1]})", "args"},
        {R"({"v":1,"id":8,"op":"command","name":"greet","args":{}})",
         "command greet missing required key name"},
        {R"({"v":1,"id":9,"op":"window.create","options":{}})", "label"},
        {R"({"v":1,"id":10,"op":"window.op","label":"ghost","action":"show"})", "ghost"},
        {R"({"v":1,"id":11,"op":"shell.open","target":"file:///etc/passwd"})", "refused"},
        {R"({"v":1,"id":12,"op":"http.request","url":"file:///etc/passwd"})", "refused"},
    };
    for (const auto& c : cases) {
        json::object reply = single(c.frame);
        EXPECT_EQ(reply["v"], 1) << c.frame;
        EXPECT_FALSE(reply.contains("ok")) << c.frame;
        ASSERT_TRUE(reply.contains("error")) << c.frame;
        EXPECT_NE(std::string(reply["error"].as_string()).find(c.error), std::string::npos)
            << c.frame << " -> " << reply["error"];
    }
}

TEST_F(BridgeFixture, CommandsAnswerWithTheirId) {
    json::object reply = single(R"({"v":1,"id":41,"op":"command","name":"greet","args":{"name":"Ada"}})");
    EXPECT_EQ(reply["id"], 41);
    EXPECT_EQ(reply["ok"], "Hello, Ada! You've been greeted from the native host!");
}

TEST_F(BridgeFixture, WindowCreateRepliesExactlyOnce) {
    json::object created =
        single(R"({"v":1,"id":1,"op":"window.create","label":"help","options":{"width":300}})");
    EXPECT_TRUE(created.contains("ok") && created["ok"].is_null());
    EXPECT_EQ(native.lastOptions.width, 300);
    EXPECT_EQ(native.lastOptions.height, 600);

    json::object again = single(R"({"v":1,"id":2,"op":"window.create","label":"help"})");
    EXPECT_EQ(again["error"], "a window with label `help` already exists");

    EXPECT_EQ(single(R"({"v":1,"id":3,"op":"window.exists","label":"help"})")["ok"], true);
    EXPECT_EQ(single(R"({"v":1,"id":4,"op":"window.exists","label":"nope"})")["ok"], false);
}

TEST_F(BridgeFixture, WindowOpsDefaultToTheCallingWindow) {
    windows.create("help", {});
    single(R"({"v":1,"id":1,"op":"window.op","action":"setTitle","value":"Hi"})");
    single(R"({"v":1,"id":2,"op":"window.op","label":"help","action":"hide"})");
    ASSERT_EQ(native.applied.size(), 2u);
    EXPECT_EQ(native.applied[0].label, "main");
    EXPECT_EQ(native.applied[0].value, "Hi");
    EXPECT_EQ(native.applied[1].label, "help");
}

TEST_F(BridgeFixture, DialogsUseTheBackendOrSayThePageDrawsThem) {
    native.dialogAnswer = false;
    json::object confirm = single(
        R"({"v":1,"id":1,"op":"dialog.confirm","message":"Delete?","title":"Wells","type":"warning","okLabel":"Yes","cancelLabel":"No"})");
    EXPECT_EQ(confirm["ok"], false);
    ASSERT_EQ(native.dialogs.size(), 1u);
    EXPECT_TRUE(native.dialogs[0].confirm);
    EXPECT_EQ(native.dialogs[0].message, "Delete?");
    EXPECT_EQ(native.dialogs[0].okLabel, "Yes");
    EXPECT_EQ(native.dialogs[0].cancelLabel, "No");

    native.dialogAnswer = std::nullopt;
    EXPECT_EQ(single(R"({"v":1,"id":2,"op":"dialog.message","message":"Done"})")["error"],
              "dialogs are drawn by the page");
}

TEST_F(BridgeFixture, EventsReachEveryWindow) {
    windows.create("help", {});
    native.delivered.clear();
    bridge.broadcastEvent("single-instance", json::object{{"args", json::array{"a"}}, {"cwd", "/"}});
    for (const char* label : {"main", "help"}) {
        auto frames = native.framesFor(label);
        ASSERT_EQ(frames.size(), 1u) << label;
        EXPECT_EQ(frames[0]["v"], 1);
        EXPECT_EQ(frames[0]["event"], "single-instance");
        EXPECT_EQ(frames[0]["payload"].at("cwd"), "/");
    }
}

TEST_F(BridgeFixture, LogLinesGetNoReply) {
    EXPECT_TRUE(send(R"({"v":1,"op":"log","level":"warning","message":"console line"})").empty());
}

}  // namespace
