// Start-up: options, engine environment, the single-instance guard, the log file, the window backend,
// then the hidden splash screen window whose page drives everything else.
#include <boost/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "bridge/bridge.h"
#include "bus/bus_hub.h"
#include "common/log.h"
#include "host/backends.h"
#include "host/host_commands.h"
#include "host/windows.h"
#include "main/export_command.h"
#include "main/features.h"
#include "main/options.h"
#include "main/single_instance.h"
#include "main/startup.h"
#include "workers/worker_runtime.h"

namespace {

int fatal(const std::string& text) {
    farnook::log::error("main", text);
    return 1;
}

std::string handOverLine(const std::vector<std::string>& args, const std::string& cwd) {
    std::string list = "[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) list += ", ";
        list += boost::json::serialize(boost::json::value(args[i]));
    }
    list += "]";
    return std::string(farnook::kProductName) + ", " + list + ", " + cwd;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace farnook;

    // A command of its own: no window, no instance guard, no engine.
    if (argc > 1 && std::string_view(argv[1]) == "export") return runExportCommand(argc - 1, argv + 1);

    ParseResult parsed = parseOptions(argc, argv);
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.output << std::flush;
        return parsed.exitCode;
    }
    const Options& options = *parsed.options;

    const std::string engineArguments = browserArguments();
    if (setenv(kBrowserArgumentsVariable, engineArguments.c_str(), 1) != 0)
        return fatal(std::string("cannot set ") + kBrowserArgumentsVariable + " to \"" + engineArguments +
                     "\"");
    // The pages are laid out for a scale factor of 1, whatever the desktop says.
    if (setenv("GDK_SCALE", "1", 1) != 0 || setenv("GDK_DPI_SCALE", "1", 1) != 0)
        return fatal("cannot set GDK_SCALE and GDK_DPI_SCALE to 1");
    // WebKitGTK draws a page's layers through the GPU on worker threads. On a busy machine some layers (a
    // dial, a value) were then left out of the window and stayed missing while the page went on changing;
    // drawn on the compositor's own thread they never were (docs/desktop-backend.md). A value the user set is
    // kept.
    if (setenv(kGpuPaintingThreadsVariable, "0", 0) != 0)
        return fatal(std::string("cannot set ") + kGpuPaintingThreadsVariable + " to 0");

    std::unique_ptr<SingleInstance> instance;
    try {
        instance = SingleInstance::acquire(options.profile, options.args);
    } catch (const std::exception& e) {
        return fatal(std::string("cannot take the profile ") + options.profile.string() + ": " + e.what());
    }
    if (!instance) return 0;

    log::openFile(options.profile / "logs");
    log::info("main", std::string(kProductName) + " " + kVersion + " starting with the " + options.backend +
                          " backend, profile " + options.profile.string());

    host::BackendConfig config;
    config.profile = options.profile;
    config.port = options.port < 0 ? kDefaultBrowserPort : options.port;
    std::string error;
    std::unique_ptr<host::NativeWindows> native = options.backend == "gtk"
                                                      ? host::makeGtkWindows(config, error)
                                                      : host::makeBrowserWindows(config, error);
    if (!native) {
        if (options.backend == "gtk")
            return fatal("cannot start the gtk backend: " + error +
                         " (start with --backend browser to use a web browser)");
        return fatal("cannot start the browser backend: " + error);
    }

    host::Windows windows(*native);
    host::HostCommands commands(windows, hostOptions(options));
    bridge::Bridge bridge(windows, commands);
    bus::BusHub hub;
    registerBuiltInWorkers();
    workers::WorkerRuntime workerRuntime(
        hub, workers::RuntimePaths{options.profile, options.feedConfig},
        [&bridge](const std::string& label, const std::string& event, boost::json::value payload) {
            bridge.sendEvent(label, event, std::move(payload));
        });
    bridge.attachEngine(hub, workerRuntime);
    addFeatureOperations(bridge, workerRuntime);
    native->closed = [&windows, &bridge](const std::string& label) {
        bridge.windowClosed(label);
        windows.onClosed(label);
    };
    native->received = [&bridge](const std::string& label, const std::string& frame) {
        bridge.handle(label, frame);
    };

    host::WindowOptions splash;
    splash.url = "index.html";
    splash.title = kProductName;
    splash.width = 600;
    splash.height = 400;
    splash.decorations = false;
    splash.resizable = false;
    splash.center = true;
    splash.alwaysOnTop = true;
    splash.visible = false;
    splash.focus = true;
    splash.maximizable = true;
    splash.minimizable = true;
    splash.skipTaskbar = false;
    if (std::string e = windows.create("splashscreen", splash); !e.empty())
        return fatal("cannot create the splashscreen window: " + e);

    // Hand-overs are taken from here on; earlier ones wait in the socket backlog.
    host::NativeWindows* nativePtr = native.get();
    instance->listen([nativePtr, &bridge](std::vector<std::string> args, std::string cwd) {
        nativePtr->post([&bridge, args = std::move(args), cwd = std::move(cwd)] {
            std::cout << handOverLine(args, cwd) << std::endl;
            boost::json::array list;
            for (const auto& a : args) list.emplace_back(a);
            bridge.broadcastEvent("single-instance", boost::json::object{{"args", list}, {"cwd", cwd}});
        });
    });

    int status = native->run();
    // Stop accepting hand-overs before the windows go away.
    instance.reset();
    if (status != 0) return fatal("running the application failed");
    return 0;
}
