#pragma once
// Environment the process sets for its web engine before any window exists.
#include <string>
#include <string_view>
#include <vector>

namespace farnook {

inline constexpr const char* kBrowserArgumentsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
// WebKitGTK's number of threads that draw layers through the GPU (0: the compositor's thread draws them).
inline constexpr const char* kGpuPaintingThreadsVariable = "WEBKIT_SKIA_GPU_PAINTING_THREADS";

// The engine switches as carried over from the earlier releases, in order, duplicates included.
const std::vector<std::string_view>& inheritedBrowserSwitches();

// Switches never passed on: they would switch off the engine's same-origin and site isolation protections.
const std::vector<std::string_view>& removedBrowserSwitches();

// The inherited switches without the removed ones, joined by single blanks.
std::string browserArguments();

}  // namespace farnook
