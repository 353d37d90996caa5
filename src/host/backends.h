#pragma once
// The two window backends. Both serve the embedded pages and speak the bridge protocol (docs/bridge.md).
#include <filesystem>
#include <memory>
#include <string>

#include "host/native_windows.h"

namespace farnook::host {

struct BackendConfig {
    std::filesystem::path profile;  // the web engine keeps its data under profile/webkit
    int port = 0;                   // browser backend: 0 picks a free port
};

// GTK 3 + WebKitGTK 4.1. Returns nullptr and sets `error` when no display can be opened.
std::unique_ptr<NativeWindows> makeGtkWindows(const BackendConfig& config, std::string& error);

// Loopback HTTP + WebSocket for any web browser. Prints the address to open (with this run's token)
// on stdout. Returns nullptr and sets `error` when the port cannot be bound.
std::unique_ptr<NativeWindows> makeBrowserWindows(const BackendConfig& config, std::string& error);

}  // namespace farnook::host
