#pragma once
// The loopback browser backend: HTTP for the embedded pages and a WebSocket per page for the bridge, on
// 127.0.0.1 only. Windows exist only as records here; the desktop page draws them as frames.
#include <string>
#include <string_view>

#include "host/backends.h"

namespace farnook::host::browser {

// DNS-rebinding guard: the Host header must name this server exactly ("127.0.0.1:PORT" or
// "localhost:PORT"), so a foreign site resolving its own name to 127.0.0.1 is refused.
bool hostAllowed(std::string_view host, int port);

// Same, for the Origin header a browser sends with a WebSocket upgrade ("http://127.0.0.1:PORT").
bool originAllowed(std::string_view origin, int port);

// Compares the presented token with this run's without leaking where they differ.
bool tokenMatches(std::string_view presented, std::string_view expected);

// 128 random bits as 32 lower-case hex digits; empty when the system has no randomness to give.
std::string newToken();

}  // namespace farnook::host::browser
