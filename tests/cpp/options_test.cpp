#include "main/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "main/startup.h"

using farnook::parseOptions;

namespace {

farnook::ParseResult parse(std::vector<std::string> args) {
    args.insert(args.begin(), "farnook");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parseOptions(static_cast<int>(args.size()), argv.data());
}

// Sets environment variables for one test and puts the old values back.
struct ScopedEnv {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
    }
    ~ScopedEnv() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            it->second ? setenv(it->first.c_str(), it->second->c_str(), 1) : unsetenv(it->first.c_str());
    }
};

TEST(Options, VersionHelpAndErrors) {
    auto version = parse({"--version"});
    EXPECT_FALSE(version.options);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "2.0.0\n");

    auto help = parse({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--profile"), std::string::npos);

    for (std::vector<std::string> bad : {std::vector<std::string>{"--bogus"},
                                         {"--backend", "qt"},
                                         {"--port", "x"},
                                         {"--port", "70000"},
                                         {"--profile"}}) {
        auto r = parse(bad);
        EXPECT_FALSE(r.options) << bad[0];
        EXPECT_EQ(r.exitCode, 2) << bad[0];
        EXPECT_NE(r.output.find("Usage"), std::string::npos) << bad[0];
    }
}

TEST(Options, DefaultsFollowXdgAndTheDisplay) {
    ScopedEnv env;
    env.set("XDG_DATA_HOME", "/data");
    env.set("XDG_CONFIG_HOME", "/config");
    env.set("HOME", "/home/u");
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    auto r = parse({});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->profile, "/data/korvane.tessaly.farnook");
    EXPECT_EQ(r.options->feedConfig, "/config/korvane.tessaly.farnook/feed.toml");
    EXPECT_EQ(r.options->backend, "browser");
    EXPECT_EQ(r.options->port, -1);

    env.set("XDG_DATA_HOME", nullptr);
    env.set("XDG_CONFIG_HOME", "");
    env.set("WAYLAND_DISPLAY", "wayland-0");
    r = parse({});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->profile, "/home/u/.local/share/korvane.tessaly.farnook");
    EXPECT_EQ(r.options->feedConfig, "/home/u/.config/korvane.tessaly.farnook/feed.toml");
    EXPECT_EQ(r.options->backend, "gtk");
}

TEST(Options, GivenValuesAndTheRawArguments) {
    auto r = parse(
        {"--profile", "/p", "--feed-config", "/f.toml", "--backend", "browser", "--port", "0", "well.csv"});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->profile, "/p");
    EXPECT_EQ(r.options->feedConfig, "/f.toml");
    EXPECT_EQ(r.options->backend, "browser");
    EXPECT_EQ(r.options->port, 0);
    EXPECT_EQ(r.options->args, (std::vector<std::string>{"--profile", "/p", "--feed-config", "/f.toml",
                                                         "--backend", "browser", "--port", "0", "well.csv"}));
}

// The host and the bridge get what they need of the options as a plain struct, never main/ itself.
TEST(Options, TheHostsShareOfThem) {
    auto r = parse({"--feed-config", "/etc/rig/feed.toml"});
    ASSERT_TRUE(r.options);
    const farnook::host::HostOptions host = farnook::hostOptions(*r.options);
    EXPECT_EQ(host.feedConfig, "/etc/rig/feed.toml");
    EXPECT_EQ(host.productName, "Korvane Farnook");
    EXPECT_EQ(host.version, "2.0.0");
    EXPECT_EQ(host.userAgent(), "Korvane Farnook/2.0.0");
}

TEST(BrowserArguments, DropsTheSwitchesThatDisableWebSecurity) {
    const std::string expected =
        "--ignore-gpu-blacklist --disable-renderer-backgrounding "
        "--enable-features=msEdgeResourceControlsRamLimiter "
        "--disable-features=UseEcoQoSForBackgroundProcess,msWebOOUI,CrossSiteDocumentBlockingAlways,"
        "CrossSiteDocumentBlockingIfIsolating,msPdfOOUI,msSmartScreenProtection,msWebAppWidgets,"
        "RendererCodeIntegrity,ForceSWCompositionWhenDCompIsNotSupported,OverscrollHistoryNavigation,"
        "msExperimentalScrolling "
        "--js-flags='--expose-gc --expose_gc --max_old_space_size=4098' --max_old_space_size=4098 "
        "--max-old-space-size=4098 --disk-cache-size=1024 --disable-background-timer-throttling "
        "--disable-backgrounding-occluded-windows --disable-renderer-backgrounding "
        "--force-device-scale-factor=1 "
        "--high-dpi-support=1 --enable-low-res-tiling --disable-plugins --max-active-webgl-contexts=16 "
        "--disable-gpu --disable-backing-store-limit --disable-background-timer-throttling "
        "--disable-backgrounding-occluded-windows --enable-gpu-rasterization --ignore-gpu-blocklist "
        "--use-gl=desktop --disable-renderer-backgrounding --enable-leak-detection --use-gl=angle "
        "--use-angle=gl --enable-crash-reporter --disable-dev-shm-usage --disable-accelerated-2d-canvas "
        "--user-data-dir --user-data-dir= high-efficiency-mode-available=5 --renderer-process-limit=16 "
        "--high-efficiency-mode-available --enable-high-efficiency-mode-available --disk-cache-size=1 "
        "--force-webgpu-compat --disable-software-rasterizer --use-angle=swiftshader --use-gl=angle "
        "--mem-pressure-system-reserved-kb=0 --use-angle=gl --use-angle=vulkan --aggressive-cache-discard "
        "--aggressive-tab-discard --limit-fps=360 --force-gpu-mem-available-mb=10000 "
        "--enable-begin-frame-control --disable-threaded-animation --disable-threaded-scrolling "
        "--disable-checker-imaging --disable-image-animation-resync --disable-skia-runtime-opts";
    EXPECT_EQ(farnook::browserArguments(), expected);
    EXPECT_EQ(farnook::inheritedBrowserSwitches().size(), 60u);
}

}  // namespace
