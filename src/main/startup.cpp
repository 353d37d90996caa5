#include "main/startup.h"

#include <algorithm>

namespace farnook {

const std::vector<std::string_view>& inheritedBrowserSwitches() {
    static const std::vector<std::string_view> switches = {
        "--ignore-gpu-blacklist",
        "--disable-web-security",
        "--disable-renderer-backgrounding",
        "--disable-web-security",
        "--allow-insecure-localhost",
        "--enable-features=msEdgeResourceControlsRamLimiter",
        "--disable-features=UseEcoQoSForBackgroundProcess,msWebOOUI,CrossSiteDocumentBlockingAlways,"
        "CrossSiteDocumentBlockingIfIsolating,msPdfOOUI,msSmartScreenProtection,msWebAppWidgets,"
        "RendererCodeIntegrity,ForceSWCompositionWhenDCompIsNotSupported,OverscrollHistoryNavigation,"
        "msExperimentalScrolling",
        "--js-flags='--expose-gc --expose_gc --max_old_space_size=4098'",
        "--max_old_space_size=4098",
        "--max-old-space-size=4098",
        "--disk-cache-size=1024",
        "--disable-background-timer-throttling",
        "--disable-backgrounding-occluded-windows",
        "--disable-renderer-backgrounding",
        "--force-device-scale-factor=1",
        "--high-dpi-support=1",
        "--enable-low-res-tiling",
        "--disable-plugins",
        "--max-active-webgl-contexts=16",
        "--disable-gpu",
        "--disable-backing-store-limit",
        "--disable-background-timer-throttling",
        "--disable-backgrounding-occluded-windows",
        "--enable-gpu-rasterization",
        "--ignore-gpu-blocklist",
        "--use-gl=desktop",
        "--disable-renderer-backgrounding",
        "--enable-leak-detection",
        "--disable-web-security",
        "--allow-insecure-localhost",
        "--use-gl=angle",
        "--use-angle=gl",
        "--enable-crash-reporter",
        "--disable-dev-shm-usage",
        "--disable-accelerated-2d-canvas",
        "--user-data-dir",
        "--disable-site-isolation-trials",
        "--user-data-dir=",
        "high-efficiency-mode-available=5",
        "--renderer-process-limit=16",
        "--high-efficiency-mode-available",
        "--enable-high-efficiency-mode-available",
        "--disk-cache-size=1",
        "--force-webgpu-compat",
        "--disable-software-rasterizer",
        "--use-angle=swiftshader",
        "--use-gl=angle",
        "--mem-pressure-system-reserved-kb=0",
        "--use-angle=gl",
        "--use-angle=vulkan",
        "--aggressive-cache-discard",
        "--aggressive-tab-discard",
        "--limit-fps=360",
        "--force-gpu-mem-available-mb=10000",
        "--enable-begin-frame-control",
        "--disable-threaded-animation",
        "--disable-threaded-scrolling",
        "--disable-checker-imaging",
        "--disable-image-animation-resync",
        "--disable-skia-runtime-opts",
    };
    return switches;
}

const std::vector<std::string_view>& removedBrowserSwitches() {
    static const std::vector<std::string_view> removed = {
        "--disable-web-security",
        "--allow-insecure-localhost",
        "--disable-site-isolation-trials",
    };
    return removed;
}

std::string browserArguments() {
    const auto& removed = removedBrowserSwitches();
    std::string out;
    for (std::string_view s : inheritedBrowserSwitches()) {
        if (std::find(removed.begin(), removed.end(), s) != removed.end()) continue;
        if (!out.empty()) out += ' ';
        out += s;
    }
    return out;
}

}  // namespace farnook
