#pragma once
// The GTK 3 + WebKitGTK 4.1 window backend (created through makeGtkWindows in host/backends.h).
// Pages are served from the embedded table under farnook://app/ (docs/desktop-backend.md).
#include <optional>
#include <string>
#include <string_view>

#include "host/native_windows.h"

typedef struct _WebKitWebView WebKitWebView;

namespace farnook::host::gtk {

inline constexpr const char* kScheme = "farnook";
inline constexpr const char* kOrigin = "farnook://app";
inline constexpr const char* kEntryUrl = "farnook://app/index.html";

// Resolves a window's `url` option against the entry page. Nothing when it leads outside the app's
// origin: pages from elsewhere must never get the bridge.
std::optional<std::string> resolvePageUrl(const std::string& url);

// True for an address of the app's own origin (farnook://app/...).
bool isAppUrl(std::string_view url);
// True for what a frame of an app window may load: the app's own pages, or an empty frame.
bool mayLoad(std::string_view url);

// A JavaScript string literal holding `text` (JSON escaping plus U+2028/U+2029; invalid UTF-8 becomes
// U+FFFD), safe to paste into evaluated script.
std::string jsStringLiteral(std::string_view text);

// The document-start script that tells a page its window label.
std::string labelScript(const std::string& label);

// The web view of an open window of a backend made by makeGtkWindows, else nullptr. For tests.
WebKitWebView* webViewOf(NativeWindows& windows, const std::string& label);

}  // namespace farnook::host::gtk
