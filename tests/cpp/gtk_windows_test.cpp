// The GTK backend against a real X server and the real pages. Uses $DISPLAY when set, else starts a
// private Xvfb; skipped only when neither is available.
#include "host/gtk/gtk_windows.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/backends.h"
#include "host/host_commands.h"
#include "host/windows.h"

// Xlib last: its macros (None, Bool, Status...) would clash with the headers above.
// clang-format off
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on
#undef None
#undef Bool
#undef Status
#undef Success

namespace {

using farnook::host::BackendConfig;
using farnook::host::NativeWindows;
using farnook::host::WindowOptions;
using farnook::host::Windows;
namespace gtkb = farnook::host::gtk;

// ---- pure helpers ---------------------------------------------------------------------------------------

TEST(GtkPageUrl, RelativeAndOwnUrlsResolveInsideTheApp) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"index.html", "farnook://app/index.html"},
        {"./../index.html", "farnook://app/index.html"},
        {"./../../index.html", "farnook://app/index.html"},
        {"/index.html", "farnook://app/index.html"},
        {"", "farnook://app/index.html"},
        {"index.html?x=1#top", "farnook://app/index.html?x=1#top"},
        {"FARNOOK://APP/index.html", "farnook://app/index.html"},
    };
    for (const auto& [in, want] : cases) {
        auto got = gtkb::resolvePageUrl(in);
        ASSERT_TRUE(got.has_value()) << in;
        EXPECT_EQ(*got, want) << in;
    }
}

TEST(GtkPageUrl, UrlsOutsideTheAppAreRefused) {
    for (const char* in :
         {"https://example.com/index.html", "http://127.0.0.1/", "file:///etc/passwd",
          "//example.com/index.html", "javascript:alert(1)", "farnook://other/index.html",
          "farnook://user@app/index.html", "farnook://app:80/index.html", "data:text/html,x"}) {
        EXPECT_FALSE(gtkb::resolvePageUrl(in).has_value()) << in;
    }
}

TEST(GtkPageUrl, OnlyTheAppsOriginAndEmptyFramesMayLoad) {
    struct Case {
        const char* url;
        bool app;
        bool mayLoad;
    };
    const Case cases[] = {
        {"farnook://app/index.html", true, true},
        {"FARNOOK://APP/index.html#x", true, true},
        {"farnook://app/", true, true},
        {"about:blank", false, true},
        {"about:srcdoc", false, true},
        {"farnook://app.evil/index.html", false, false},
        {"farnook://other/index.html", false, false},
        {"farnook://user@app/index.html", false, false},
        {"farnook://app:1/index.html", false, false},
        {"file:///tmp/dropped.html", false, false},
        {"https://example.com/", false, false},
        {"data:text/html,<b>x</b>", false, false},
        {"javascript:alert(1)", false, false},
        {"blob:farnook://app/1234", false, false},
        {"about:config", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gtkb::isAppUrl(c.url), c.app) << c.url;
        EXPECT_EQ(gtkb::mayLoad(c.url), c.mayLoad) << c.url;
    }
}

TEST(GtkJsString, EscapesWhatWouldBreakOrChangeTheScript) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nbreak\r\t", "\"line\\nbreak\\r\\t\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1f\x7f", "\"\\u001f\\u007f\""},
        {"\xe2\x80\xa8|\xe2\x80\xa9", "\"\\u2028|\\u2029\""},
        {"</script>", "\"</script>\""},
        {"\xc3\xa9\xf0\x9f\x98\x80", "\"\xc3\xa9\xf0\x9f\x98\x80\""},  // kept as UTF-8
        {"\xff", "\"\\ufffd\""},                                       // not UTF-8
        {"\xe2\x80", "\"\\ufffd\\ufffd\""},                            // cut short
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                            // overlong "/"
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},                 // a surrogate
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(gtkb::jsStringLiteral(in), want) << in;
}

TEST(GtkJsString, LabelScriptCarriesTheLabelVerbatim) {
    EXPECT_EQ(gtkb::labelScript("a\"b"), "window.__FARNOOK__ = {label: \"a\\\"b\", backend: \"gtk\"};");
}

// ---- against a display ----------------------------------------------------------------------------------

class Display {
public:
    // True when a display is usable: the one in $DISPLAY, or a private Xvfb started here.
    static bool ensure() {
        static Display display;
        return display.ok_;
    }

private:
    Display() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ok_ = true;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        ok_ = true;
    }
    ~Display() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid_ = -1;
    bool ok_ = false;
};

// Runs the main loop until `done` holds; gives up (and the caller's assertion fails) after a generous
// safety limit so a broken backend cannot hang the suite.
bool runUntil(const std::function<bool()>& done) {
    bool expired = false;
    guint timer = g_timeout_add_seconds(
        30, [](gpointer p) { return *static_cast<bool*>(p) = true, G_SOURCE_REMOVE; }, &expired);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(timer);
    return done();
}

class GtkWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Display::ensure()) GTEST_SKIP() << "no display and no Xvfb";
        profile_ = std::filesystem::temp_directory_path() /
                   ("farnook-gtk-test-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(profile_);
        start();
    }
    void TearDown() override {
        windows_.reset();
        native_.reset();
        if (!profile_.empty()) std::filesystem::remove_all(profile_);
    }

    void start() {
        windows_.reset();
        native_.reset();
        std::string error;
        native_ = farnook::host::makeGtkWindows(BackendConfig{profile_, 0}, error);
        ASSERT_TRUE(native_) << error;
        windows_ = std::make_unique<Windows>(*native_);
        native_->closed = [this](const std::string& label) {
            ++closedCount_[label];
            windows_->onClosed(label);
        };
        native_->received = [this](const std::string& label, const std::string& frame) {
            // The real pages send their own frames too (console forwarding, requests); keep ours.
            if (frame.rfind("T:", 0) == 0) messages_.push_back(label + " " + frame.substr(2));
        };
    }

    WindowOptions hidden() {
        WindowOptions o;
        o.visible = false;
        o.width = 320;
        o.height = 200;
        return o;
    }

    WebKitWebView* loadedView(const std::string& label) {
        WebKitWebView* view = gtkb::webViewOf(*native_, label);
        if (!view) return nullptr;
        runUntil([&] {
            return !webkit_web_view_is_loading(view) &&
                   webkit_web_view_get_estimated_load_progress(view) >= 1.0;
        });
        return view;
    }

    void eval(WebKitWebView* view, const std::string& script) {
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    }

    // Waits for the next frame the test's own scripts post, and returns it without the prefix.
    std::string nextMessage() {
        std::size_t seen = taken_;
        runUntil([&] { return messages_.size() > seen; });
        if (messages_.size() <= seen) return "<nothing>";
        return messages_[taken_++];
    }

    std::filesystem::path profile_;
    std::unique_ptr<NativeWindows> native_;
    std::unique_ptr<Windows> windows_;
    std::map<std::string, int> closedCount_;
    std::vector<std::string> messages_;
    std::size_t taken_ = 0;
};

TEST_F(GtkWindowsTest, LabelsAreUniqueWhileTheWindowIsOpen) {
    EXPECT_EQ(windows_->create("alpha", hidden()), "");
    EXPECT_NE(windows_->create("alpha", hidden()), "");
    EXPECT_EQ(windows_->create("beta", hidden()), "");
    EXPECT_EQ(windows_->labels(), (std::vector<std::string>{"alpha", "beta"}));

    ASSERT_EQ(windows_->apply("alpha", "close", nullptr), "");
    ASSERT_TRUE(runUntil([&] { return closedCount_["alpha"] == 1; }));
    EXPECT_FALSE(windows_->exists("alpha"));
    EXPECT_EQ(windows_->create("alpha", hidden()), "") << "a closed window's label is free again";
}

TEST_F(GtkWindowsTest, UrlsOutsideTheAppAreNotOpened) {
    WindowOptions o = hidden();
    o.url = "https://example.com/";
    EXPECT_NE(windows_->create("remote", o), "");
    EXPECT_FALSE(windows_->exists("remote"));
}

TEST_F(GtkWindowsTest, ActionsCheckTheirValues) {
    ASSERT_EQ(windows_->create("w", hidden()), "");
    struct Case {
        const char* action;
        boost::json::value value;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"setZoom", 0, false},
        {"setZoom", -1.5, false},
        {"setZoom", std::numeric_limits<double>::quiet_NaN(), false},
        {"setZoom", "2", false},
        {"setZoom", nullptr, false},
        {"setZoom", 1.25, true},
        {"setSize", boost::json::object{{"width", 0}, {"height", 100}}, false},
        {"setSize", boost::json::object{{"width", 100}}, false},
        {"setSize", boost::json::object{{"width", 640}, {"height", 480}}, true},
        {"setResizable", "yes", false},
        {"setResizable", false, true},
        {"setFullscreen", 1, false},
        {"setTitle", 5, false},
        {"setTitle", "A title", true},
        {"startDragging", nullptr, false},  // no button is held in the window
        {"show", nullptr, true},
        {"minimize", nullptr, true},
        {"maximize", nullptr, true},
        {"unmaximize", nullptr, true},
        {"hide", nullptr, true},
        {"explode", nullptr, false},
    };
    for (const auto& c : cases) {
        std::string error = windows_->apply("w", c.action, c.value);
        EXPECT_EQ(error.empty(), c.ok) << c.action << " " << boost::json::serialize(c.value) << ": " << error;
    }
    WebKitWebView* view = gtkb::webViewOf(*native_, "w");
    ASSERT_TRUE(view);
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.25);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)))), "A title");
}

TEST_F(GtkWindowsTest, ClosedIsReportedOnceHoweverTheWindowIsClosed) {
    // Shown: only a realized window can be asked to close the way a window manager does it.
    WindowOptions shown = hidden();
    shown.visible = true;
    for (const char* label : {"by-action", "by-user", "both"}) ASSERT_EQ(windows_->create(label, shown), "");
    auto toplevel = [&](const char* label) {
        return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(gtkb::webViewOf(*native_, label))));
    };

    EXPECT_EQ(windows_->apply("by-action", "close", nullptr), "");
    EXPECT_EQ(native_->apply("by-action", "close", nullptr), "")
        << "a second close while closing is harmless";
    gtk_window_close(toplevel("by-user"));  // what the window manager's close button does
    GtkWindow* both = toplevel("both");
    EXPECT_EQ(windows_->apply("both", "close", nullptr), "");
    gtk_window_close(both);

    ASSERT_TRUE(runUntil([&] { return windows_->labels().empty(); }));
    // Let any late duplicate arrive before counting.
    native_->post([] {});
    bool drained = false;
    native_->post([&] { drained = true; });
    runUntil([&] { return drained; });
    EXPECT_EQ(closedCount_, (std::map<std::string, int>{{"by-action", 1}, {"by-user", 1}, {"both", 1}}));
    EXPECT_NE(native_->apply("by-action", "show", nullptr), "");
}

// The one message dialog on screen, or nullptr.
GtkDialog* openDialog() {
    GtkDialog* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* it = all; it; it = it->next)
        if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)))
            found = GTK_DIALOG(it->data);
    g_list_free(all);
    return found;
}

TEST_F(GtkWindowsTest, DialogsAnswerOnceWithoutHoldingTheLoop) {
    WindowOptions shown = hidden();
    shown.visible = true;
    ASSERT_EQ(windows_->create("w", shown), "");
    GtkWidget* parent = gtk_widget_get_toplevel(GTK_WIDGET(gtkb::webViewOf(*native_, "w")));
    std::vector<std::optional<bool>> answers;
    auto record = [&](std::optional<bool> answer) { answers.push_back(answer); };

    farnook::host::DialogRequest confirm{true, "Really?", "Question", "warning", "Yes", "No"};
    native_->dialog("w", confirm, record);
    EXPECT_TRUE(answers.empty()) << "dialog() returns before the user answers";
    GtkDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(parent));
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Question");
    GtkMessageType type;
    g_object_get(dialog, "message-type", &type, nullptr);
    EXPECT_EQ(type, GTK_MESSAGE_WARNING);
    ASSERT_TRUE(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CANCEL));
    EXPECT_STREQ(
        gtk_button_get_label(GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK))), "Yes");
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{true}));
    EXPECT_FALSE(openDialog());

    // A message has OK only; closing its window answers it as Cancel, once.
    farnook::host::DialogRequest message{false, "Done", "Note", "success", "Ok", "Cancel"};
    native_->dialog("w", message, record);
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CANCEL));
    g_object_get(dialog, "message-type", &type, nullptr);
    EXPECT_EQ(type, GTK_MESSAGE_INFO);
    ASSERT_EQ(windows_->apply("w", "close", nullptr), "");
    ASSERT_TRUE(runUntil([&] { return closedCount_["w"] == 1; }));
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{true, false}));
}

TEST_F(GtkWindowsTest, PostedTasksRunInOrderFromAnyThread) {
    std::vector<int> order;
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) native_->post([&order, i] { order.push_back(i); });
    });
    producer.join();
    ASSERT_TRUE(runUntil([&] { return order.size() == 100; }));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(order[i], i);
}

TEST_F(GtkWindowsTest, PagesLearnTheirLabelAndExchangeFramesWithTheProcess) {
    const std::string label = "odd \"label\" \xe2\x80\xa8";
    ASSERT_EQ(windows_->create(label, hidden()), "");
    WebKitWebView* view = loadedView(label);
    ASSERT_TRUE(view);

    eval(view,
         "window.webkit.messageHandlers.farnook.postMessage('T:' + JSON.stringify(window.__FARNOOK__))");
    boost::json::value injected = boost::json::parse(nextMessage().substr(label.size() + 1));
    EXPECT_EQ(injected, (boost::json::value{{"label", label}, {"backend", "gtk"}}));

    // The page's own bridge client may install its receiver again later; this one must stay.
    eval(view,
         "Object.defineProperty(window, '__farnookReceive', {configurable: false, set() {},"
         " get: () => t => window.webkit.messageHandlers.farnook.postMessage('T:' + t)}); 0");
    const std::vector<std::string> frames = {
        R"({"v":2,"id":7,"ok":"quote \" backslash \\ </script>"})",
        std::string("{\"v\":2,\"event\":\"x\",\"payload\":\"\xe2\x80\xa8\xe2\x80\xa9 "
                    "\xc3\xa9\xf0\x9f\x98\x80\"}"),
        std::string("line\nbreak ') + alert(1) + ('")};
    for (const std::string& frame : frames) {
        native_->deliver(label, frame);
        EXPECT_EQ(nextMessage(), label + " " + frame);
    }
    native_->deliver("no-such-window", "{}");  // dropped quietly
}

std::size_t toplevelCount() {
    GList* all = gtk_window_list_toplevels();
    std::size_t n = g_list_length(all);
    g_list_free(all);
    return n;
}

// What a dropped file or a link would open: a page that would use the bridge if it could.
std::filesystem::path writeForeignPage(const std::filesystem::path& dir) {
    const auto page = dir / "dropped.html";
    std::filesystem::create_directories(dir);
    std::FILE* f = std::fopen(page.c_str(), "w");
    if (!f) return {};
    std::fputs("<script>window.webkit.messageHandlers.farnook.postMessage('T:foreign')</script>", f);
    std::fclose(f);
    return page;
}

TEST_F(GtkWindowsTest, PagesNeverLeaveTheAppNorOpenWindowsOfTheirOwn) {
    const auto foreign = writeForeignPage(profile_);
    ASSERT_FALSE(foreign.empty());
    const std::string file = "file://" + foreign.string();
    const std::string data =
        "data:text/html,<script>window.webkit.messageHandlers.farnook.postMessage('T:data')</script>";

    ASSERT_EQ(windows_->create("w", hidden()), "");
    WebKitWebView* view = loadedView("w");
    ASSERT_TRUE(view);
    const std::size_t windowsBefore = toplevelCount();
    // No popup blocker in the way: what stops a page's own window must be the backend.
    webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view), TRUE);

    struct Case {
        const char* name;
        std::string script;
    };
    const std::vector<Case> cases = {
        {"location", "location.href = '" + file + "'"},
        {"link", "const a = document.createElement('a'); a.href = '" + file +
                     "'; document.body.append(a); a.click()"},
        {"form",
         "const f = document.createElement('form'); f.method = 'get'; f.action = "
         "'http://127.0.0.1:9/'; document.body.append(f); f.submit()"},
        {"data", "location.href = \"" + data + "\""},
        {"frame",
         "const i = document.createElement('iframe'); i.src = '" + file + "'; document.body.append(i)"},
        {"link to a new window",
         "const a = document.createElement('a'); a.href = '/index.html'; "
         "a.target = '_blank'; document.body.append(a); a.click()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eval(view, c.script + "; 0");
        ASSERT_TRUE(runUntil([&] { return !webkit_web_view_is_loading(view); }));
        // The page is still there and still ours.
        eval(view, "window.webkit.messageHandlers.farnook.postMessage('T:' + location.href); 0");
        EXPECT_EQ(nextMessage(), "w farnook://app/index.html");
    }
    // A script's own window: refused at once.
    for (const std::string& url : {file, std::string("/index.html")}) {
        eval(view, "window.webkit.messageHandlers.farnook.postMessage('T:' + (window.open('" + url +
                       "') === null)); 0");
        EXPECT_EQ(nextMessage(), "w true") << url;
    }
    ASSERT_TRUE(runUntil([&] { return !webkit_web_view_is_loading(view); }));
    EXPECT_STREQ(webkit_web_view_get_uri(view), "farnook://app/index.html");
    EXPECT_EQ(toplevelCount(), windowsBefore) << "no page opens a window of its own";
    for (const auto& m : messages_) EXPECT_EQ(m.find("foreign"), std::string::npos) << m;
}

// Runs the main loop for `ms` milliseconds.
void runFor(int ms) {
    bool done = false;
    g_timeout_add(
        ms, [](gpointer p) { return *static_cast<bool*>(p) = true, G_SOURCE_REMOVE; }, &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
}

// Moves a shown toplevel and waits until the X server has it there (with no window manager, where asked).
bool placeAt(GtkWidget* toplevel, int x, int y) {
    gtk_window_move(GTK_WINDOW(toplevel), x, y);
    // Looks again every 10 ms: the answer is the X server's, no event need wake the loop for it.
    guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool placed = runUntil([&] {
        GdkWindow* window = gtk_widget_get_window(toplevel);
        if (!window || !gtk_widget_get_mapped(toplevel)) return false;
        auto* xdisplay = GDK_WINDOW_XDISPLAY(window);
        XWindowAttributes attributes;
        int rootX = 0, rootY = 0;
        ::Window child;
        return XGetWindowAttributes(xdisplay, GDK_WINDOW_XID(window), &attributes) &&
               attributes.map_state == IsViewable &&
               XTranslateCoordinates(xdisplay, GDK_WINDOW_XID(window), DefaultRootWindow(xdisplay), 0, 0,
                                     &rootX, &rootY, &child) &&
               rootX == x && rootY == y;
    });
    g_source_remove(tick);
    return placed;
}

// What a file manager offers when a file is dragged out of it: one address as text/uri-list, to copy.
struct DragSource {
    std::string uri;
    GdkDragContext* drag = nullptr;
    bool began = false;
    bool ended = false;

    static void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer p) {
        gchar* uris[] = {static_cast<DragSource*>(p)->uri.data(), nullptr};
        gtk_selection_data_set_uris(data, uris);
    }
    static void onBegin(GtkWidget*, GdkDragContext* drag, gpointer p) {
        static_cast<DragSource*>(p)->drag = drag;
        static_cast<DragSource*>(p)->began = true;
    }
    static void onEnd(GtkWidget*, GdkDragContext*, gpointer p) { static_cast<DragSource*>(p)->ended = true; }
};

// A file dragged from another window and dropped on a dashboard, through the X server's drag and drop (XDND)
// with the pointer moved as a user moves it. The page must not even see the drag (a drop hands it the file),
// and what was dropped must not replace it (a page from elsewhere would reach the bridge). Were the view a
// drop target, WebKit would tell the page of the drag and then open the dropped address itself.
TEST_F(GtkWindowsTest, DroppedFilesNeverReachThePage) {
    const auto foreign = writeForeignPage(profile_);
    ASSERT_FALSE(foreign.empty());
    ::Display* xdisplay = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(xdisplay, &event, &error, &major, &minor))
        GTEST_SKIP() << "the X server has no XTest: no pointer to drive";

    WindowOptions shown = hidden();
    shown.visible = true;
    ASSERT_EQ(windows_->create("w", shown), "");
    WebKitWebView* view = loadedView("w");
    ASSERT_TRUE(view);
    GtkWidget* app = gtk_widget_get_toplevel(GTK_WIDGET(view));
    ASSERT_TRUE(placeAt(app, 400, 300));

    DragSource state;
    GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    std::unique_ptr<GtkWidget, void (*)(GtkWidget*)> keep(source, gtk_widget_destroy);
    gtk_window_set_default_size(GTK_WINDOW(source), 100, 100);
    GtkWidget* handle = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(source), handle);
    GtkTargetEntry uriList{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(handle, GDK_BUTTON1_MASK, &uriList, 1, GDK_ACTION_COPY);
    g_signal_connect(handle, "drag-data-get", G_CALLBACK(DragSource::onDataGet), &state);
    g_signal_connect(handle, "drag-begin", G_CALLBACK(DragSource::onBegin), &state);
    g_signal_connect(handle, "drag-end", G_CALLBACK(DragSource::onEnd), &state);
    gtk_widget_show_all(source);
    ASSERT_TRUE(placeAt(source, 100, 300));

    auto pointerTo = [&](int x, int y) {
        XTestFakeMotionEvent(xdisplay, -1, x, y, CurrentTime);
        XFlush(xdisplay);
    };
    auto button1 = [&](bool down) {
        XTestFakeButtonEvent(xdisplay, 1, down, CurrentTime);
        XFlush(xdisplay);
    };
    // The page's posts and the drag's interleave: looked for, not taken in turn.
    auto posted = [&](const std::string& message) {
        return runUntil(
            [&] { return std::find(messages_.begin(), messages_.end(), message) != messages_.end(); });
    };
    const int fromX = 150, fromY = 350, toX = 560, toY = 400;  // the middles of the two windows
    for (const std::string& uri : {"file://" + foreign.string(), std::string("http://127.0.0.1:9/")}) {
        SCOPED_TRACE(uri);
        state = DragSource{uri};
        eval(view, R"(for (const type of ['dragenter', 'dragover', 'drop'])
            document.addEventListener(type, () =>
                window.webkit.messageHandlers.farnook.postMessage('T:page saw ' + type), {once: true});
            window.webkit.messageHandlers.farnook.postMessage('T:listening for )" +
                       uri + "'); 0");
        ASSERT_TRUE(posted("w listening for " + uri));

        pointerTo(fromX, fromY);
        runFor(50);
        button1(true);
        runFor(50);
        // In steps, as a hand moves: the toolkit starts the drag past its threshold, then follows it.
        const int steps = 30;
        for (int i = 1; i <= steps; ++i) {
            pointerTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
            runFor(15);
        }
        // Over the window until it takes the drop, or for a second: released before a drop target has
        // answered, a drag is cancelled without ever dropping.
        for (int i = 0; i < 50 && !(state.drag && gdk_drag_context_get_selected_action(state.drag)); ++i) {
            pointerTo(toX + i % 2, toY);
            runFor(20);
        }
        button1(false);
        ASSERT_TRUE(runUntil([&] { return state.ended; }));
        EXPECT_TRUE(state.began);

        ASSERT_TRUE(runUntil([&] { return !webkit_web_view_is_loading(view); }));
        runFor(300);
        ASSERT_FALSE(webkit_web_view_is_loading(view));
        // Released over the app's window (asked now: until the drag ends its icon is under the pointer).
        ::Window root, child;
        int rootX, rootY, x, y;
        unsigned int mask;
        ASSERT_TRUE(XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &rootX, &rootY, &x,
                                  &y, &mask));
        EXPECT_EQ(child, GDK_WINDOW_XID(gtk_widget_get_window(app)));
        ASSERT_STREQ(webkit_web_view_get_uri(view), "farnook://app/index.html");
        // Comes after anything the page posted about the drag.
        eval(view, "window.webkit.messageHandlers.farnook.postMessage('T:after " + uri +
                       " at ' + location.href); 0");
        EXPECT_TRUE(posted("w after " + uri + " at farnook://app/index.html"));
    }
    for (const auto& m : messages_) {
        EXPECT_EQ(m.find("foreign"), std::string::npos) << m;
        EXPECT_EQ(m.find("page saw"), std::string::npos) << m;
    }
}

TEST_F(GtkWindowsTest, TheAppSchemeServesAssetsAndAnswersNotFound) {
    ASSERT_EQ(windows_->create("w", hidden()), "");
    WebKitWebView* view = loadedView("w");
    ASSERT_TRUE(view);
    EXPECT_STREQ(webkit_web_view_get_uri(view), "farnook://app/index.html");
    eval(view, R"((async () => {
        const post = t => window.webkit.messageHandlers.farnook.postMessage('T:' + t);
        const own = await fetch('/index.html');
        const missing = await fetch('/no/such/file.js');
        post([location.origin, window.isSecureContext, own.status, own.headers.get('content-type'),
              (await own.text()).includes('<html'), missing.status].join(' '));
    })(); 0)");
    std::string reply = nextMessage();
    EXPECT_EQ(reply.substr(0, reply.find(" text/html")), "w farnook://app true 200");
    EXPECT_NE(reply.find(" true 404"), std::string::npos) << reply;
}

TEST_F(GtkWindowsTest, LocalStorageOutlivesTheBackend) {
    ASSERT_EQ(windows_->create("w", hidden()), "");
    WebKitWebView* view = loadedView("w");
    ASSERT_TRUE(view);
    eval(view,
         "localStorage.setItem('kept', 'yes'); "
         "window.webkit.messageHandlers.farnook.postMessage('T:' + localStorage.getItem('kept')); 0");
    ASSERT_EQ(nextMessage(), "w yes");

    start();  // a new context over the same profile, as on the next run
    ASSERT_EQ(windows_->create("w", hidden()), "");
    view = loadedView("w");
    ASSERT_TRUE(view);
    eval(view, "window.webkit.messageHandlers.farnook.postMessage('T:' + localStorage.getItem('kept')); 0");
    EXPECT_EQ(nextMessage(), "w yes");
    EXPECT_TRUE(std::filesystem::exists(profile_ / "webkit"));
}

// What a window manager does to minimise a window: it unmaps the window itself, behind the toolkit's back.
// Under a bare X server (no window manager) this is the only way to get a truly iconified window.
void iconifyAsAWindowManagerDoes(GtkWidget* toplevel) {
    GdkWindow* window = gtk_widget_get_window(toplevel);
    XUnmapWindow(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window));
    XFlush(GDK_WINDOW_XDISPLAY(window));
}

// A hidden or minimised dashboard goes on receiving and recording: its page's timers keep their rate. WebKit
// would otherwise run them about once a second (40 ticks of 50 ms then take 40 s instead of 2 s).
TEST_F(GtkWindowsTest, HiddenAndMinimisedPagesKeepTheirTimersAtFullRate) {
    struct Case {
        const char* name;
        std::function<void(const std::string& label)> leave;
    };
    const std::vector<Case> cases = {
        {"hidden", [&](const std::string& label) { windows_->apply(label, "hide", nullptr); }},
        {"minimised",
         [&](const std::string& label) {
             iconifyAsAWindowManagerDoes(
                 gtk_widget_get_toplevel(GTK_WIDGET(gtkb::webViewOf(*native_, label))));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowOptions shown = hidden();
        shown.visible = true;
        ASSERT_EQ(windows_->create(c.name, shown), "");
        WebKitWebView* view = loadedView(c.name);
        ASSERT_TRUE(view);
        eval(view, "window.webkit.messageHandlers.farnook.postMessage('T:' + document.visibilityState); 0");
        ASSERT_EQ(nextMessage(), std::string(c.name) + " visible");

        c.leave(c.name);
        eval(view, R"((() => {
            const post = t => window.webkit.messageHandlers.farnook.postMessage('T:' + t);
            const report = () => post(document.visibilityState);
            if (document.visibilityState === 'hidden') report();
            else document.addEventListener('visibilitychange', report, {once: true});
        })(); 0)");
        // The page must really be hidden, or the rate below proves nothing.
        ASSERT_EQ(nextMessage(), std::string(c.name) + " hidden");

        eval(view, R"((() => {
            const started = performance.now();
            let ticks = 0;
            const timer = setInterval(() => {
                if (++ticks < 40) return;
                clearInterval(timer);
                window.webkit.messageHandlers.farnook.postMessage('T:' + (performance.now() - started));
            }, 50);
        })(); 0)");
        std::string reply = nextMessage();
        ASSERT_EQ(reply.rfind(std::string(c.name) + " ", 0), 0u) << reply;
        double elapsed = std::stod(reply.substr(std::string(c.name).size() + 1));
        // Two seconds at full rate; throttled it would be forty. The margin is for a loaded machine.
        EXPECT_LT(elapsed, 12000) << reply;
        windows_->apply(c.name, "close", nullptr);
    }
}

// "Exit Farnook" ends the program even with other windows open (about box, go-to, highlights): every window
// closes, once, and the event loop ends.
TEST_F(GtkWindowsTest, ExitProgramClosesEveryWindowAndEndsTheLoop) {
    const std::vector<std::string> labels = {"dashboard", "customabout", "goto", "highlights"};
    for (const std::string& label : labels) ASSERT_EQ(windows_->create(label, hidden()), "") << label;
    farnook::host::HostCommands commands(*windows_);
    std::optional<farnook::host::CommandResult> answer;
    commands.call("dashboard", "exit_program", {},
                  [&](farnook::host::CommandResult r) { answer = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return answer.has_value() && windows_->labels().empty(); }));
    EXPECT_FALSE(answer->error.has_value());
    for (const std::string& label : labels) EXPECT_EQ(closedCount_[label], 1) << label;

    // The loop that the program runs returns at once: quitting was asked for with the last window.
    bool stuck = false;
    guint guard = g_timeout_add_seconds(
        20,
        [](gpointer p) {
            *static_cast<bool*>(p) = true;
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        &stuck);
    EXPECT_EQ(native_->run(), 0);
    EXPECT_FALSE(stuck);
    if (!stuck) g_source_remove(guard);
}

}  // namespace

// The alarm voice and sounds as the web engine plays them on this machine: an utterance in the first English
// voice starts and ends, and both alarm sounds play to their end (GStreamer's decoders and an audio output;
// without a sound card the output falls back to a null sink, which still runs the clock). The sounds play
// from a blob of the file, as the dashboard plays them: the engine's media player does not load the app's own
// URL scheme.
TEST_F(GtkWindowsTest, SpeechAndAlarmSoundsPlayToTheirEnd) {
    ASSERT_EQ(windows_->create("w", hidden()), "");
    WebKitWebView* view = loadedView("w");
    ASSERT_TRUE(view);
    eval(view, R"((async () => {
        const post = t => window.webkit.messageHandlers.farnook.postMessage('T:' + t);
        const voices = await new Promise(ok => {
            const now = speechSynthesis.getVoices();
            if (now.length) return ok(now);
            speechSynthesis.addEventListener('voiceschanged', () => ok(speechSynthesis.getVoices()), {once: true});
            setTimeout(() => ok(speechSynthesis.getVoices()), 5000);
        });
        const english = voices.find(v => /^en\b/i.test(v.lang.replace('_', '-')));
        post('voice ' + (english ? english.name : 'none of ' + voices.map(v => v.name + '/' + v.lang).join(',')));
        if (!english) return;
        const u = new SpeechSynthesisUtterance('Hook load high: 412');
        u.voice = english;
        u.onstart = () => post('speech started');
        u.onend = () => post('speech ended');
        u.onerror = e => post('speech failed ' + e.error);
        speechSynthesis.speak(u);
    })(); 0)");
    const std::string voice = nextMessage();
    ASSERT_EQ(voice.rfind("w voice ", 0), 0u) << voice;
    ASSERT_EQ(voice.find("none of"), std::string::npos) << voice;
    EXPECT_EQ(nextMessage(), "w speech started");
    EXPECT_EQ(nextMessage(), "w speech ended");

    for (const char* sound : {"./max.mp3", "./min.mp3"}) {
        eval(view, std::string(R"((async () => {
            const post = t => window.webkit.messageHandlers.farnook.postMessage('T:' + t);
            const blob = await (await fetch(')") +
                       sound + R"(')).blob();
            const a = new Audio(URL.createObjectURL(blob));
            a.onended = () => post('ended ' + a.duration.toFixed(1));
            a.onerror = () => post('error ' + (a.error && a.error.code));
            a.play().catch(e => post('refused ' + e.name));
        })(); 0)");
        const std::string played = nextMessage();
        SCOPED_TRACE(sound);
        EXPECT_EQ(played.rfind("w ended ", 0), 0u) << played;
    }
}
