/*
 * Shows the app's pages in GTK 3 windows, each holding one WebKitGTK view, and carries text frames
 * between those pages and the host. A page address is first resolved and checked, its content is
 * then answered from the asset table through a private URI scheme, and navigation elsewhere is
 * refused. Page messages arrive as WebKit signals and go to the `received` callback; frames for a
 * page go back as a small script run in its view. Windows live in a map by label that belongs to
 * the GTK thread; other threads reach it by posting tasks, which the main loop runs in order.
 */
#include "host/gtk/gtk_windows.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <boost/json.hpp>
#include <boost/url.hpp>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "bridge/asset_table.h"
#include "common/log.h"
#include "host/backends.h"

namespace farnook::host {
namespace gtk {

// Resolves the reference against the entry page, so a relative address works as a link on that
// page would. Gives nothing when the text does not parse or the result lies outside the app's
// scheme and host. Query and fragment pass through unchanged, as only the path is rebuilt.
std::optional<std::string> resolvePageUrl(const std::string& url) {
    auto base = boost::urls::parse_uri(kEntryUrl);
    auto ref = boost::urls::parse_uri_reference(url);
    if (!base || !ref) return std::nullopt;
    boost::urls::url out;
    if (!boost::urls::resolve(*base, *ref, out)) return std::nullopt;
    // Scheme and host ignore case in a URL, while the comparisons below are exact: without this
    // step a host written `APP` would be refused.
    out.normalize_scheme();
    out.normalize_authority();
    if (out.scheme() != kScheme || out.has_userinfo() || out.has_port() || out.encoded_host() != "app")
        return std::nullopt;
    // Dot segments above the root stay at the root, as in browsers.
    std::vector<std::string> segments;
    // Dots are judged on the decoded segment, so `%2e%2e` climbs just as `..` does, but the
    // encoded form is what is kept, so an escaped slash inside a name does not turn into a
    // separator. For example `/a/../../b` takes in `a`, drops it, finds nothing more to drop, and
    // ends as `/b`.
    for (auto segment : out.encoded_segments()) {
        std::string decoded = segment.decode();
        if (decoded == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (decoded != ".") {
            segments.emplace_back(segment);
        }
    }
    // Segments `a` and `b` give `/a/b`; with none left the path is `/`, so the result always has
    // an absolute path.
    std::string path;
    for (const auto& segment : segments) path += "/" + segment;
    out.set_encoded_path(path.empty() ? "/" : path);
    return std::string(out.buffer());
}

// Needs a full address with a scheme, since a relative one does not parse here. The path plays no
// part in the answer: an address of a page that does not exist still counts as the app's.
bool isAppUrl(std::string_view url) {
    auto uri = boost::urls::parse_uri(url);
    if (!uri) return false;
    boost::urls::url normal(*uri);
    normal.normalize_scheme();
    normal.normalize_authority();
    return normal.scheme() == kScheme && !normal.has_userinfo() && !normal.has_port() &&
           normal.encoded_host() == "app";
}

// The two `about:` addresses must match to the letter; `about:blank#x` is refused.
bool mayLoad(std::string_view url) {
    // An empty frame takes the origin of the page that made it, which can only be one of ours.
    return isAppUrl(url) || url == "about:blank" || url == "about:srcdoc";
}

namespace {

// Decodes the UTF-8 sequence at text[i] and moves i past it. A malformed sequence gives -1 and moves
// past its first byte only.
long nextCodePoint(std::string_view text, std::size_t& i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and let them pass the
    // ASCII test below.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte tells how many continuation bytes follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0
    // gives 3. A stray continuation byte such as 0x80 gives 0 and is treated as malformed.
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    // Smallest code point that truly needs each length. It catches overlong forms: C0 80 decodes
    // to 0, below 0x80, and is rejected.
    static constexpr long kMin[] = {0, 0x80, 0x800, 0x10000};
    // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
    // three continuation bytes. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    long cp = c & (0x3F >> extra);
    bool ok = extra > 0;
    // The length test comes before the read, and the loop stops at the first bad byte, so a
    // sequence cut off by the end of the text does not read past it.
    for (int k = 1; ok && k <= extra; ++k) {
        ok = i + k < text.size() && (byte(i + k) & 0xC0) == 0x80;
        cp = (cp << 6) | (ok ? (byte(i + k) & 0x3F) : 0);
    }
    // Surrogate halves and values above 0x10FFFF are not characters even when their bytes are well
    // formed. Stepping one byte only lets good text after a bad lead byte survive: E2 41 gives one
    // error, then `A`.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += extra + 1;
    return cp;
}

}  // namespace

// Builds a double-quoted JavaScript literal whose value is the given text. Each malformed byte
// becomes one replacement character, so the script built around it is valid UTF-8 whatever comes
// in. The text `a"b` becomes `"a\"b"`.
std::string jsStringLiteral(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Room for the text and its two quotes; escapes can still make the string grow.
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        long cp = nextCodePoint(text, i);
        if (cp < 0) {
            out += "\\ufffd";
        } else if (cp == '"') {
            out += "\\\"";
        } else if (cp == '\\') {
            out += "\\\\";
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F || cp == 0x2028 || cp == 0x2029) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
        } else {
            // Copies the original bytes of the character just decoded, from its start to where the
            // decoder left i, so valid multi-byte text is not re-encoded.
            out.append(text.substr(start, i - start));
        }
    }
    out += '"';
    return out;
}

// The label goes in as a quoted literal, so quotes or line breaks in it cannot end the statement
// early. Pages read it back as `window.__FARNOOK__.label`.
std::string labelScript(const std::string& label) {
    return "window.__FARNOOK__ = {label: " + jsStringLiteral(label) + ", backend: \"gtk\"};";
}

}  // namespace gtk

namespace {

constexpr std::string_view kLogOrigin = "gtk";

// Callbacks from C must never let an exception through GTK's frames.
template <typename F>
void guarded(const char* what, F&& f) {
    // Runs the callable at once on the calling thread and returns normally even when it throws, so
    // cleanup written after a guarded call still happens.
    try {
        f();
    } catch (const std::exception& e) {
        log::error(kLogOrigin, std::string(what) + " failed: " + e.what());
    } catch (...) {
        log::error(kLogOrigin, std::string(what) + " failed");
    }
}

// Two of the web engine's defaults do not suit a live dashboard; WebKitGTK's own settings switch them (the
// engine's switch list has no say here):
// - a hidden or minimised dashboard must go on receiving, recording and charting at the rate of a shown one,
//   and WebKit slows every timer of a page that is not visible to about one run a second;
// - drawing canvases through the GPU made a redraw of the three chart panels cost three times the CPU drawing
//   on a machine whose GL is software (a virtual machine, a remote desktop, an office PC without a driver):
//   the panels draw only the band in view, a small canvas the CPU fills quickly on any machine.
void switchOffUnsuitedFeatures(WebKitSettings* settings) {
#if WEBKIT_CHECK_VERSION(2, 42, 0)
    // Matched by exact identifier; a name this engine does not list is passed over without a
    // message.
    static constexpr std::string_view kOff[] = {"HiddenPageDOMTimerThrottling",
                                                "CanvasUsesAcceleratedDrawing"};
    // The list is ours to release. The identifiers are borrowed from its features, so the views on
    // them are used only while the list is held.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const std::string_view id = webkit_feature_get_identifier(feature);
        if (std::find(std::begin(kOff), std::end(kOff), id) != std::end(kOff))
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
#else
    (void)settings;
    // The feature list came with WebKitGTK 2.42, so before it neither of the two defaults is
    // changed.
    log::warning(kLogOrigin, "this WebKitGTK slows the timers of hidden windows");
#endif
}

class GtkWindows;

// State of one open window, owned by `GtkWindows::windows_`. Its address is handed to the GTK and
// WebKit signals as their data, so it must not move or be freed while those handlers are
// connected; gone() disconnects them first.
struct Window {
    // Not owned: it lets the static signal handlers get back to the backend.
    GtkWindows* owner = nullptr;
    std::string label;
    // A copy of what open() was given. Later code still reads it: `focus` on each show,
    // `minimizable` and `maximizable` when the window is realized.
    WindowOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // Carries a reference of its own from open(), dropped in gone(); the view, by contrast,
    // belongs to the window widget.
    WebKitUserContentManager* content = nullptr;
    // Set by the first close() and not reset, so further requests to close the same window do
    // nothing.
    bool closing = false;
    // The last button press seen in the view: a move drag must start from a real press.
    bool pressed = false;
    // The button, its position on the screen and the event time are what GTK wants to start a move
    // drag later, when the event itself is gone.
    guint button = 0;
    gint rootX = 0;
    gint rootY = 0;
    guint32 time = 0;
};

// Answer state shared by a dialog's response and destroy handlers. Whichever comes first sets
// `answered` and calls `done`, so the caller hears once; the destroy handler frees the record.
struct PendingDialog {
    std::function<void(std::optional<bool>)> done;
    bool answered = false;
};

// The mutex covers the task queue alone. The window map and the flags have no lock, so the other
// methods belong on the GTK thread, and other threads go through post().
class GtkWindows final : public NativeWindows {
public:
    // Builds things in the order they depend on each other: data manager, web context on top of
    // it, then the scheme on that context. All of it must be in place before open() makes the
    // first view.
    explicit GtkWindows(const BackendConfig& config) {
        std::error_code ec;
        if (config.profile.empty()) {
            log::warning(kLogOrigin, "no profile folder: web data will not be kept");
            manager_ = webkit_website_data_manager_new_ephemeral();
        } else {
            auto dir = config.profile / "webkit";
            // With the error code given, a folder that cannot be made does not throw; it is logged
            // and startup goes on with the same paths.
            std::filesystem::create_directories(dir, ec);
            if (ec) log::warning(kLogOrigin, "cannot create " + dir.string() + ": " + ec.message());
            manager_ =
                webkit_website_data_manager_new("base-data-directory", (dir / "data").c_str(),
                                                "base-cache-directory", (dir / "cache").c_str(), nullptr);
        }
        context_ = webkit_web_context_new_with_website_data_manager(manager_);
        webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        // One handler serves the pages of each window made on this context. It needs no data
        // pointer because it draws only on the asset table.
        webkit_web_context_register_uri_scheme(context_, gtk::kScheme, &GtkWindows::onSchemeRequest, nullptr,
                                               nullptr);
        // Secure: local storage, modules and other secure-context features behave as on https.
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
        webkit_security_manager_register_uri_scheme_as_secure(security, gtk::kScheme);
        // Lets pages make cross-origin style requests, such as fetch(), to addresses of this
        // scheme.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, gtk::kScheme);

        // Only the exact value `1` turns the developer tools on; unset, empty or `true` leaves
        // them off.
        const char* devtools = std::getenv("FARNOOK_DEVTOOLS");
        devtools_ = devtools && std::string_view(devtools) == "1";
        // Done here because open() puts the icon on each new window if there is one.
        loadIcon();
    }

    ~GtkWindows() override {
        // Must be set before the widgets go: gone() reads it and then skips the `closed` callback,
        // which would otherwise be called in the middle of destruction.
        shuttingDown_ = true;
        // Destroying a widget runs onDestroy and gone(), which erases its entry from the map. The
        // widgets are therefore collected first, as erasing during the walk would break the
        // iterator.
        std::vector<GtkWidget*> left;
        for (auto& [label, w] : windows_) left.push_back(w->window);
        for (GtkWidget* widget : left) gtk_widget_destroy(widget);
        {
            std::lock_guard lock(queueMutex_);
            // The idle source holds a bare pointer to this object, so it has to go before the
            // object does. Tasks still queued are dropped without being run.
            if (drainSource_) g_source_remove(drainSource_);
            drainSource_ = 0;
            queue_.clear();
        }
        if (icon_) g_object_unref(icon_);
        g_object_unref(context_);
        g_object_unref(manager_);
    }

    // Returns an empty string on success and a message otherwise. Both checks come before anything
    // is created, so a refusal leaves nothing to undo. A window that is closing keeps its label
    // until the loop has destroyed it.
    std::string open(const std::string& label, const WindowOptions& options) override {
        if (windows_.count(label)) return "a window with label `" + label + "` already exists";
        auto url = gtk::resolvePageUrl(options.url);
        if (!url) return "cannot open `" + options.url + "`: only the app's own pages can be shown";

        auto w = std::make_unique<Window>();
        w->owner = this;
        w->label = label;
        w->options = options;

        w->content = webkit_user_content_manager_new();
        std::string script = gtk::labelScript(label);
        // Injected before the page's own scripts run, so they can read the label from their first
        // line; frames inside the page do not get it.
        WebKitUserScript* userScript =
            webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(w->content, userScript);
        webkit_user_script_unref(userScript);
        // Connected before the handler is registered, so no message can slip in between. The part
        // after `::` must equal the registered name, here and again in gone().
        g_signal_connect(w->content, "script-message-received::farnook", G_CALLBACK(onScriptMessage),
                         w.get());
        webkit_user_content_manager_register_script_message_handler(w->content, "farnook");

        // The context and the content manager can be given to a view only while it is being
        // constructed, hence g_object_new with properties.
        w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                               "user-content-manager", w->content, nullptr));
        WebKitSettings* settings = webkit_web_view_get_settings(w->view);
        webkit_settings_set_enable_developer_extras(settings, devtools_);
        webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
        switchOffUnsuitedFeatures(settings);
        g_signal_connect(w->view, "context-menu", G_CALLBACK(onContextMenu), w.get());
        g_signal_connect(w->view, "decide-policy", G_CALLBACK(onDecidePolicy), w.get());
        // A file dropped on the view would be opened in it; the pages take no drops of their own.
        gtk_drag_dest_unset(GTK_WIDGET(w->view));
        g_signal_connect(w->view, "button-press-event", G_CALLBACK(onButtonPress), w.get());
        g_signal_connect(w->view, "close", G_CALLBACK(onViewClose), w.get());
        g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), w.get());

        GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        w->window = GTK_WIDGET(window);
        gtk_window_set_title(window, options.title.c_str());
        gtk_window_set_default_size(window, options.width, options.height);
        if (options.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        gtk_window_set_resizable(window, options.resizable);
        gtk_window_set_decorated(window, options.decorations);
        gtk_window_set_keep_above(window, options.alwaysOnTop);
        gtk_window_set_skip_taskbar_hint(window, options.skipTaskbar);
        gtk_window_set_skip_pager_hint(window, options.skipTaskbar);
        gtk_window_set_focus_on_map(window, options.focus);
        if (options.maximized) gtk_window_maximize(window);
        if (icon_) gtk_window_set_icon(window, icon_);
        if (options.transparent) {
            // The visual must be chosen before the window is realized. Where the screen offers
            // none with alpha, the window keeps its usual visual. Window and view are both told
            // not to paint an opaque background, since either one would cover what lies behind.
            GdkScreen* screen = gtk_widget_get_screen(w->window);
            if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(w->window, rgba);
            gtk_widget_set_app_paintable(w->window, TRUE);
            GdkRGBA clear{0, 0, 0, 0};
            webkit_web_view_set_background_color(w->view, &clear);
        }
        // The native window that takes the minimize and maximize limits exists only once the
        // widget is realized.
        g_signal_connect(w->window, "realize", G_CALLBACK(onRealize), w.get());
        g_signal_connect(w->window, "destroy", G_CALLBACK(onDestroy), w.get());

        // The container takes over the view, so destroying the window also destroys the view.
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(w->view));
        gtk_widget_show(GTK_WIDGET(w->view));
        webkit_web_view_load_uri(w->view, url->c_str());

        // The move empties `w`, so the pointer is saved first. The record itself stays where it is
        // on the heap, which keeps the signal data above valid.
        Window* raw = w.get();
        windows_.emplace(label, std::move(w));
        // A window opened hidden still loads its page; only the outer widget waits for a later
        // `show`.
        if (options.visible) gtk_widget_show(raw->window);
        return {};
    }

    // Carries out one named action on a window. An empty string means it was passed on; an unknown
    // label or action, or a value of the wrong kind, gives a message and leaves the window as it
    // was.
    std::string apply(const std::string& label, const std::string& action,
                      const boost::json::value& value) override {
        auto it = windows_.find(label);
        if (it == windows_.end()) return "window not found: " + label;
        Window& w = *it->second;
        GtkWindow* window = GTK_WINDOW(w.window);

        if (action == "show") {
            gtk_widget_show(w.window);
            // Showing alone does not bring back a minimized window. Raising it with the focus is
            // left to windows opened with `focus`.
            gtk_window_deiconify(window);
            if (w.options.focus) gtk_window_present(window);
        } else if (action == "hide") {
            gtk_widget_hide(w.window);
        } else if (action == "close") {
            // Only schedules the end: success is reported while the window still exists.
            close(w);
        } else if (action == "minimize") {
            gtk_window_iconify(window);
        } else if (action == "maximize") {
            gtk_window_maximize(window);
        } else if (action == "unmaximize") {
            gtk_window_unmaximize(window);
        } else if (action == "setResizable") {
            if (!value.is_bool()) return "setResizable needs a boolean";
            gtk_window_set_resizable(window, value.as_bool());
        } else if (action == "setFullscreen") {
            if (!value.is_bool()) return "setFullscreen needs a boolean";
            if (value.as_bool())
                gtk_window_fullscreen(window);
            else
                gtk_window_unfullscreen(window);
        } else if (action == "setSize") {
            // A value that is no object, lacks a side or holds a non-number there runs through the
            // same null checks to one message.
            const boost::json::object* size = value.if_object();
            const boost::json::value* width = size ? size->if_contains("width") : nullptr;
            const boost::json::value* height = size ? size->if_contains("height") : nullptr;
            if (!width || !height || !width->is_number() || !height->is_number())
                return "setSize needs {width, height}";
            double wd = width->to_number<double>();
            double ht = height->to_number<double>();
            // Written as a negated range so that NaN, which fails every comparison, is refused
            // too. The bounds also keep the casts to int defined; 800.7 becomes 800.
            if (!(wd >= 1 && wd <= 100000 && ht >= 1 && ht <= 100000))
                return "setSize needs a width and height from 1 to 100000";
            gtk_window_resize(window, static_cast<int>(wd), static_cast<int>(ht));
        } else if (action == "startDragging") {
            if (!w.pressed) return "startDragging needs a mouse button held down in the window";
            gtk_window_begin_move_drag(window, static_cast<int>(w.button), w.rootX, w.rootY, w.time);
            // The press is used up, so one press starts at most one drag.
            w.pressed = false;
        } else if (action == "setZoom") {
            if (!value.is_number()) return "setZoom needs a number";
            double zoom = value.to_number<double>();
            // 1 is the normal size; zero, negative and infinite factors are refused before they
            // reach the view.
            if (!std::isfinite(zoom) || zoom <= 0) return "setZoom needs a number above 0";
            webkit_web_view_set_zoom_level(w.view, zoom);
        } else if (action == "setTitle") {
            if (!value.is_string()) return "setTitle needs a text";
            w.options.title = std::string(value.as_string());
            gtk_window_set_title(window, w.options.title.c_str());
        } else {
            return "unknown window action: " + action;
        }
        return {};
    }

    // Returns at once; `done` is called later from the main loop, with true for OK and false for
    // anything else, including the dialog being closed.
    void dialog(const std::string& label, const DialogRequest& request,
                std::function<void(std::optional<bool>)> done) override {
        GtkWindow* parent = nullptr;
        // An unknown or hidden window is not used as parent; the dialog then stands alone in the
        // middle of the screen.
        if (auto it = windows_.find(label);
            it != windows_.end() && gtk_widget_get_visible(it->second->window))
            parent = GTK_WINDOW(it->second->window);

        GtkMessageType type = request.type == "warning" ? GTK_MESSAGE_WARNING
                              : request.type == "error" ? GTK_MESSAGE_ERROR
                                                        : GTK_MESSAGE_INFO;
        // The message is passed as an argument to `%s`, so a percent sign in it is shown as it
        // stands and not read as a format.
        GtkWidget* dialog = gtk_message_dialog_new(
            parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
            GTK_BUTTONS_NONE, "%s", request.message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
        // Without `confirm` there is just the OK button. Closing such a dialog by its frame still
        // counts as false.
        if (request.confirm)
            gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancelLabel.c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), request.okLabel.c_str(), GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        if (!parent) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

        // Answered from the response signal, so other windows keep being served meanwhile; a dialog
        // destroyed without an answer (its window closed) counts as Cancel.
        auto* pending = new PendingDialog{std::move(done)};
        g_signal_connect(dialog, "response", G_CALLBACK(onDialogResponse), pending);
        g_signal_connect(dialog, "destroy", G_CALLBACK(onDialogDestroy), pending);
        gtk_widget_show(dialog);
        gtk_window_present(GTK_WINDOW(dialog));
    }

    // Returns at once; the answer comes through onSaveResponse, as the chosen path or as an empty
    // string when nothing was chosen.
    void saveDialog(const std::string& label, const SaveDialogRequest& request,
                    std::function<void(std::optional<std::string>)> done) override {
        GtkWindow* parent = nullptr;
        if (auto it = windows_.find(label); it != windows_.end()) parent = GTK_WINDOW(it->second->window);
        // The portal-aware chooser: the desktop's own dialog where it has one, GTK's otherwise.
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            request.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
        GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
        gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        if (!request.suggestedName.empty())
            gtk_file_chooser_set_current_name(files, request.suggestedName.c_str());
        if (const char* home = g_get_home_dir()) gtk_file_chooser_set_current_folder(files, home);
        // Signal data is a bare pointer, so the callback moves to the heap; onSaveResponse deletes
        // it after the call.
        auto* pending = new std::function<void(std::optional<std::string>)>(std::move(done));
        g_signal_connect(chooser, "response", G_CALLBACK(onSaveResponse), pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }

    // Hands one frame to the page's receiver. A frame for an unknown label is dropped silently, as
    // the window may have closed since it was sent.
    void deliver(const std::string& label, const std::string& frame) override {
        auto it = windows_.find(label);
        if (it == windows_.end()) return;
        // The frame travels as a quoted string argument, so its content is not run as code. A page
        // that has not defined its receiver yet misses the frame without a script error.
        std::string script =
            "(function(f){if(typeof window.__farnookReceive===\"function\")"
            "window.__farnookReceive(f);})(" +
            gtk::jsStringLiteral(frame) + ");";
        webkit_web_view_evaluate_javascript(it->second->view, script.data(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }

    // May be called from any thread. The task does not run inside this call, even on the GTK
    // thread, but in a later turn of the main loop, in the order posted.
    void post(std::function<void()> task) override {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(task));
        // One source serves the whole queue: three posts before the loop gets round to it add one
        // source and run as one batch. Default priority keeps tasks from waiting behind redraws,
        // as they would at the usual idle priority.
        if (!drainSource_)
            drainSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkWindows::drain, this, nullptr);
    }

    int run() override {
        // A quit() that came before the loop started is honoured by not entering it.
        if (quitRequested_) return 0;
        running_ = true;
        gtk_main();
        running_ = false;
        quitRequested_ = false;
        return 0;
    }

    // gtk_main_quit() is valid only inside a running loop, so an earlier request is remembered for
    // run().
    void quit() override {
        if (running_ && gtk_main_level() > 0)
            gtk_main_quit();
        else
            quitRequested_ = true;
    }

    // The view is borrowed and lasts only as long as its window; an unknown label gives null.
    WebKitWebView* viewOf(const std::string& label) const {
        auto it = windows_.find(label);
        return it == windows_.end() ? nullptr : it->second->view;
    }

private:
    void close(Window& w) {
        if (w.closing) return;
        w.closing = true;
        // Destroyed from the loop, not here: the caller may be this very web view's message handler.
        GtkWidget* widget = w.window;
        // The task takes copies instead of the Window reference, because the record may be freed
        // before the loop runs it.
        std::string label = w.label;
        post([this, label, widget] {
            // Looked up afresh: the user may have closed the window meanwhile, and a new one may
            // already carry the same label. The widget comparison keeps the newcomer open.
            auto it = windows_.find(label);
            if (it != windows_.end() && it->second->window == widget) gtk_widget_destroy(widget);
        });
    }

    // Last step of each window's life, reached from its destroy signal. Takes the record out of
    // the map, cuts its signals and reports the end.
    void gone(Window* w) {
        auto it = windows_.find(w->label);
        if (it == windows_.end() || it->second.get() != w) return;
        // Out of the map before `closed` is called, so a callback that opens a window with the
        // same label finds it free. The record lives on in `owned` until this method returns.
        std::unique_ptr<Window> owned = std::move(it->second);
        windows_.erase(it);
        // The handlers carry this record as their data. The view or content manager could outlast
        // it if something else holds a reference, so no handler may stay connected.
        g_signal_handlers_disconnect_by_data(owned->content, owned.get());
        g_signal_handlers_disconnect_by_data(owned->view, owned.get());
        g_signal_handlers_disconnect_by_data(owned->window, owned.get());
        webkit_user_content_manager_unregister_script_message_handler(owned->content, "farnook");
        g_object_unref(owned->content);
        if (shuttingDown_ || !closed) return;
        guarded("closed", [&] { closed(owned->label); });
    }

    // Decodes the icon once for all windows. A missing or unreadable image leaves `icon_` null and
    // windows open without one.
    void loadIcon() {
        auto asset = bridge::findAsset("/images/icon.png");
        if (!asset) return;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        GError* error = nullptr;
        // The image is complete only after the close succeeds, so both calls count; a failed write
        // skips the close here.
        bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(asset->body.data()),
                                          asset->body.size(), &error) &&
                  gdk_pixbuf_loader_close(loader, &error);
        if (ok) {
            // The loader only lends the image, so a reference is taken to keep it after the loader
            // is released.
            icon_ = gdk_pixbuf_loader_get_pixbuf(loader);
            if (icon_) g_object_ref(icon_);
        } else {
            log::warning(kLogOrigin,
                         std::string("window icon unreadable: ") + (error ? error->message : "?"));
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        if (error) g_error_free(error);
        g_object_unref(loader);
    }

    static gboolean drain(gpointer data) {
        auto* self = static_cast<GtkWindows*>(data);
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(self->queueMutex_);
            // The whole queue is taken under the lock and run outside it. A task may then post()
            // again without blocking on the mutex; what it adds gets a new source and runs in the
            // next batch.
            batch.swap(self->queue_);
            self->drainSource_ = 0;
        }
        // Guarded one by one, so a task that throws does not stop those after it.
        for (auto& task : batch) guarded("posted task", task);
        return G_SOURCE_REMOVE;
    }

    // Answers a request for an app page or resource from the asset table, by its decoded path
    // alone; the query is ignored. A wrong host, an unknown path or a failing lookup ends as a
    // plain 404.
    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
        std::optional<bridge::Asset> asset;
        auto uri = boost::urls::parse_uri(webkit_uri_scheme_request_get_uri(request));
        if (uri && uri->encoded_host() == "app") {
            guarded("asset lookup", [&] { asset = bridge::findAsset(uri->path()); });
        }
        int status = 200;
        std::string mime;
        std::string* body = nullptr;
        if (asset) {
            mime = asset->mimeType;
            body = new std::string(std::move(asset->body));
        } else {
            status = 404;
            mime = "text/plain";
            body = new std::string("not found");
        }
        // The bytes are not copied: they point into the heap string, which the free function
        // deletes with the last reference. WebKit may read the stream after this handler has
        // returned, so a local string would not do.
        GBytes* bytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : "Not Found");
        webkit_uri_scheme_response_set_content_type(response, mime.c_str());
        // Also as a header, so fetch() callers can read it.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_replace(headers, "Content-Type", mime.c_str());
        soup_message_headers_replace(headers, "Cache-Control", "no-cache");
        webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
        webkit_uri_scheme_request_finish_with_response(request, response);
        // Drops only this function's own references; whatever is still being read is kept alive by
        // the objects that use it.
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    // Passes a page's text message on to `received`, with the label of the window it came from.
    // Messages that are not strings are logged and dropped.
    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* w = static_cast<Window*>(data);
        // The handler is the page's way into the process: only the app's own page may use it. Frames
        // inside it can hold nothing else (onDecidePolicy), so the main frame's address decides.
        const gchar* uri = webkit_web_view_get_uri(w->view);
        if (!uri || !gtk::isAppUrl(uri)) {
            log::warning(kLogOrigin, "ignored a bridge message from a page outside the app in " + w->label);
            return;
        }
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) {
            log::warning(kLogOrigin, "ignored a bridge message that is not text from " + w->label);
            return;
        }
        // The returned text is a fresh allocation, so it is copied and then freed with g_free.
        gchar* text = jsc_value_to_string(value);
        std::string frame = text ? text : "";
        g_free(text);
        GtkWindows* self = w->owner;
        if (self->received) {
            // The callback gets copies, so label and frame do not depend on the record while it
            // works.
            std::string label = w->label;
            guarded("bridge message", [&] { self->received(label, frame); });
        }
    }

    static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) {
        // TRUE reports the event as handled, which keeps the engine's own menu from opening.
        return TRUE;
    }

    // Every frame stays on the app's own pages: a link, a form, a script or a dropped file that leads
    // elsewhere is refused, and no page opens windows of its own.
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        auto* w = static_cast<Window*>(data);
        const char* uri = nullptr;
        // An address is checked before the request is sent and once more when the response
        // arrives.
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                break;
            }
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
                uri = webkit_uri_request_get_uri(
                    webkit_response_policy_decision_get_request(WEBKIT_RESPONSE_POLICY_DECISION(decision)));
                break;
            default:  // a new window
                log::warning(kLogOrigin, "refused a page's own new window in " + w->label);
                webkit_policy_decision_ignore(decision);
                return TRUE;
        }
        if (uri && gtk::mayLoad(uri)) return FALSE;  // WebKit's usual handling
        // Cut to 200 bytes, as an address can carry a whole document and would flood the log.
        log::warning(kLogOrigin, "refused to leave the app's pages in " + w->label + " for " +
                                     (uri ? std::string(uri).substr(0, 200) : std::string("?")));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* w = static_cast<Window*>(data);
        // GTK sends double and triple clicks as extra events besides the plain presses; only the
        // plain ones are recorded.
        if (event->type == GDK_BUTTON_PRESS) {
            w->pressed = true;
            w->button = event->button;
            w->rootX = static_cast<gint>(event->x_root);
            w->rootY = static_cast<gint>(event->y_root);
            w->time = event->time;
        }
        // FALSE lets the view go on to handle the click itself.
        return FALSE;
    }

    // A page that calls window.close() takes the same deferred route as the `close` action.
    static void onViewClose(WebKitWebView*, gpointer data) {
        auto* w = static_cast<Window*>(data);
        w->owner->close(*w);
    }

    // Only logs: the window and its record stay. Any reason other than the memory limit is
    // reported as a crash.
    static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer data) {
        auto* w = static_cast<Window*>(data);
        log::error(kLogOrigin,
                   "the page of window " + w->label + " ended unexpectedly (" +
                       (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "crashed") +
                       ")");
    }

    static void onRealize(GtkWidget* widget, gpointer data) {
        auto* w = static_cast<Window*>(data);
        // Only window managers that read Motif hints honour these.
        if (w->options.maximizable && w->options.minimizable) return;
        // With GDK_FUNC_ALL set, the other bits are taken away instead of added: ALL with MAXIMIZE
        // means everything except maximizing.
        int functions = GDK_FUNC_ALL;
        if (!w->options.maximizable) functions |= GDK_FUNC_MAXIMIZE;
        if (!w->options.minimizable) functions |= GDK_FUNC_MINIMIZE;
        gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
    }

    // Reached however the window ends: by the user, by close() or by the destructor. The record is
    // freed inside gone(), so nothing may use `w` afterwards.
    static void onDestroy(GtkWidget*, gpointer data) {
        auto* w = static_cast<Window*>(data);
        w->owner->gone(w);
    }

    static void onDialogResponse(GtkDialog* dialog, gint response, gpointer data) {
        auto* pending = static_cast<PendingDialog*>(data);
        if (!pending->answered) {
            pending->answered = true;
            guarded("dialog answer", [&] { pending->done(response == GTK_RESPONSE_OK); });
        }
        // Runs onDialogDestroy, which frees `pending`; it must stay the last step.
        gtk_widget_destroy(GTK_WIDGET(dialog));
    }

    static void onSaveResponse(GtkNativeDialog* chooser, gint response, gpointer data) {
        auto* done = static_cast<std::function<void(std::optional<std::string>)>*>(data);
        std::string path;
        if (response == GTK_RESPONSE_ACCEPT) {
            // A chosen place without a local path gives null here and is then answered like a
            // cancel, with an empty path.
            if (char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
                path = chosen;
                g_free(chosen);
            }
        }
        guarded("save dialog answer", [&] { (*done)(path); });
        delete done;
        // Releases the reference that saveDialog() got when it made the chooser.
        g_object_unref(chooser);
    }

    static void onDialogDestroy(GtkWidget*, gpointer data) {
        auto* pending = static_cast<PendingDialog*>(data);
        if (!pending->answered) {
            pending->answered = true;
            guarded("dialog answer", [&] { pending->done(false); });
        }
        // The single place where the record is freed, since each dialog ends here, answered or
        // not.
        delete pending;
    }

    WebKitWebsiteDataManager* manager_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    GdkPixbuf* icon_ = nullptr;
    bool devtools_ = false;
    bool running_ = false;
    // Remembers a quit() made while the loop was not running.
    bool quitRequested_ = false;
    bool shuttingDown_ = false;
    std::map<std::string, std::unique_ptr<Window>> windows_;

    // Guards `queue_` and `drainSource_`, which must change together: a filled queue without a
    // source would not be run.
    std::mutex queueMutex_;
    std::deque<std::function<void()>> queue_;
    // Id of the scheduled drain, or 0 when none is waiting.
    guint drainSource_ = 0;
};

}  // namespace

// Uses the checking form of GTK's start, since the plain one ends the process when there is no
// display. On failure returns null and puts the reason in `error`.
std::unique_ptr<NativeWindows> makeGtkWindows(const BackendConfig& config, std::string& error) {
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // Unset variables come back as null, which a string cannot be built from, so they are
        // shown as empty.
        error = std::string("cannot open a display (DISPLAY=") + (display ? display : "") +
                ", WAYLAND_DISPLAY=" + (wayland ? wayland : "") + ")";
        return nullptr;
    }
    return std::make_unique<GtkWindows>(config);
}

// Gives null both for another kind of backend and for an unknown label.
WebKitWebView* gtk::webViewOf(NativeWindows& windows, const std::string& label) {
    auto* gtkWindows = dynamic_cast<GtkWindows*>(&windows);
    return gtkWindows ? gtkWindows->viewOf(label) : nullptr;
}

}  // namespace farnook::host
