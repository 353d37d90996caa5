/*
 * Tries the guards of the browser bridge with accepted and refused input: the host and port a
 * request names, its origin, and the token of the run. Host and origin go through tables of text
 * and verdict, while the token tests work on fresh values from newToken.
 */
#include <gtest/gtest.h>

#include <set>

#include "host/browser/browser_windows.h"

namespace farnook::host::browser {
namespace {

TEST(BrowserGuards, HostMustNameThisServer) {
    struct Case {
        const char* host;
        int port;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1:8080", 8080, true},
        {"localhost:8080", 8080, true},
        {"LocalHost:8080", 8080, true},
        {"127.0.0.1:8081", 8080, false},
        {"127.0.0.1", 8080, false},
        {"evil.example:8080", 8080, false},
        {"localhost.evil.example:8080", 8080, false},
        {"x127.0.0.1:8080", 8080, false},
        {"127.0.0.1:18080", 8080, false},
        {"[::1]:8080", 8080, false},
        {"", 8080, false},
        {"127.0.0.1:0", 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(hostAllowed(c.host, c.port), c.allowed) << c.host;
}

TEST(BrowserGuards, OriginMustBeThisServer) {
    struct Case {
        const char* origin;
        bool allowed;
    };
    // Letter case does not matter in the scheme, but https is refused for the same host and port.
    const Case cases[] = {
        {"http://127.0.0.1:8080", true},
        {"http://localhost:8080", true},
        {"HTTP://localhost:8080", true},
        {"https://127.0.0.1:8080", false},
        {"http://evil.example", false},
        {"http://127.0.0.1:8080.evil.example", false},
        {"null", false},
        {"http://", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(originAllowed(c.origin, 8080), c.allowed) << c.origin;
}

TEST(BrowserGuards, TokenMustMatchExactly) {
    const std::string token = newToken();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(tokenMatches(token, token));
    std::string changed = token;
    // Swaps the last digit for another hex digit, so the copy keeps its 32 characters and differs
    // in a single place.
    changed.back() = changed.back() == '0' ? '1' : '0';
    for (const std::string& wrong : {changed, token.substr(0, 31), token + "0", std::string()})
        EXPECT_FALSE(tokenMatches(wrong, token)) << wrong;
    EXPECT_FALSE(tokenMatches("", "")) << "an empty token never opens the bridge";
}

TEST(BrowserGuards, TokensDifferPerRun) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) seen.insert(newToken());
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace farnook::host::browser
