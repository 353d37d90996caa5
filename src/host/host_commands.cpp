#include "host/host_commands.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <boost/url/parse.hpp>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <system_error>

#include "common/log.h"
#include "common/settings_file.h"

extern char** environ;

namespace farnook::host {
namespace {

const char* kAppErrorPrefix = "Failed to execute the Dedov Eraz Odadera: ";

std::string errnoText(int err) { return std::generic_category().message(err); }

bool isSeparator(char c) { return c == '/' || c == '\\'; }

void writeErrno(int fd, int err) {
    while (write(fd, &err, sizeof err) < 0 && errno == EINTR) {
    }
}

// Every descriptor from 3 up is closed by exec, whatever flags its opener gave it.
void markAllCloseOnExec(int maxFd) {
    if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < maxFd; ++fd) {
        int flags = fcntl(fd, F_GETFD);
        if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// Starts `file` with `argv` in `directory`, in a session of its own, with stdin/stdout/stderr on
// /dev/null and no other inherited descriptors. A double fork hands the program to init, so the host
// neither waits for it nor leaves a zombie. An exec failure comes back through a close-on-exec pipe.
std::optional<int> spawnDetached(const std::string& file, const std::vector<std::string>& args,
                                 const std::string& directory) {
    // Everything the children need is prepared here: after fork only async-signal-safe calls are allowed.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    rlimit rl{};
    int maxFd = 65536;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < 65536)
        maxFd = static_cast<int>(rl.rlim_cur);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    pid_t middle = fork();
    if (middle < 0) {
        int err = errno;
        close(report[0]);
        close(report[1]);
        return err;
    }
    if (middle == 0) {
        close(report[0]);
        setsid();
        pid_t child = fork();
        if (child < 0) {
            writeErrno(report[1], errno);
            _exit(127);
        }
        if (child > 0) _exit(0);

        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);

        int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) {
            writeErrno(report[1], errno);
            _exit(127);
        }
        if (chdir(directory.c_str()) != 0) {
            writeErrno(report[1], errno);
            _exit(127);
        }
        markAllCloseOnExec(maxFd);
        execve(file.c_str(), argv.data(), environ);
        writeErrno(report[1], errno);
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int childErr = 0;
    ssize_t n;
    while ((n = read(report[0], &childErr, sizeof childErr)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof childErr)) return childErr;
    return std::nullopt;
}

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Argument checks shared by the commands: the error texts are part of the page contract.
struct Args {
    const std::string& command;
    const boost::json::object& args;
    std::optional<std::string> error;

    const boost::json::value* required(const char* key) {
        if (error) return nullptr;
        const auto* v = args.if_contains(key);
        if (!v || v->is_null()) error = "command " + command + " missing required key " + key;
        return v;
    }
    std::string text(const char* key) {
        const auto* v = required(key);
        if (error) return {};
        if (!v->is_string()) {
            error = "command " + command + " key " + key + " must be a string";
            return {};
        }
        return std::string(v->get_string());
    }
};

CommandResult failure(std::string text) { return CommandResult{std::move(text), nullptr}; }
CommandResult success(boost::json::value v = nullptr) { return CommandResult{std::nullopt, std::move(v)}; }

}  // namespace

HostCommands::HostCommands(Windows& windows, HostOptions options)
    : windows_(windows), options_(std::move(options)) {}

void HostCommands::call(const std::string& caller, const std::string& name, const boost::json::object& args,
                        std::function<void(CommandResult)> done) {
    CommandResult result;
    Args a{name, args, std::nullopt};
    if (name == "greet") {
        std::string who = a.text("name");
        result = a.error ? failure(*a.error)
                         : success(boost::json::string("Hello, " + who +
                                                       "! You've been greeted from the native host!"));
    } else if (name == "zoom_window") {
        const auto* v = a.required("scaleFactor");
        if (a.error) {
            result = failure(*a.error);
        } else if (!v->is_number()) {
            result = failure("scaleFactor must be a number above 0");
        } else {
            double factor = v->to_number<double>();
            if (!std::isfinite(factor) || factor <= 0) {
                result = failure("scaleFactor must be above 0");
            } else {
                std::string error = windows_.apply(caller, "setZoom", factor);
                result = error.empty() ? success() : failure(error);
            }
        }
    } else if (name == "close_splashscreen" || name == "close_partners") {
        std::string label = name == "close_splashscreen" ? "splashscreen" : "partners";
        if (windows_.exists(label)) {
            std::string error = windows_.apply(label, "close", nullptr);
            if (!error.empty()) log::warning("host_commands", "closing " + label + " failed: " + error);
        }
        result = success();
    } else if (name == "exit_program") {
        // "Exit Farnook" ends the program: every window closes (each page saves what it saves on unload), the
        // asking one last, and the process ends with the last window.
        std::vector<std::string> labels = windows_.labels();
        std::erase(labels, caller);
        if (windows_.exists(caller)) labels.push_back(caller);
        for (const std::string& label : labels) {
            std::string error = windows_.apply(label, "close", nullptr);
            if (!error.empty()) log::warning("host_commands", "closing " + label + " failed: " + error);
        }
        result = success();
    } else if (name == "execute_external_app") {
        std::string os = a.text("os");
        std::string path = a.text("path");
        if (a.error) {
            result = failure(*a.error);
        } else {
            ExternalProgram program = resolveExternalProgram(os, path);
            auto error = program.error ? program.error : startDetached(program);
            if (error) {
                log::error("host_commands", *error);
                result = failure(*error);
            } else {
                log::info("host_commands", "started " + program.file);
                result = success();
            }
        }
    } else if (name == "addon_program" || name == "start_addon") {
        // The add-on's place belongs to the installation (feed.toml), not to the page.
        auto addon = settings::loadAddonSettings(options_.feedConfig);
        if (!addon.settings) {
            log::warning("host_commands", addon.error);
            result = failure(addon.error);
        } else if (name == "addon_program") {
            boost::json::array args;
            for (const auto& a : addon.settings->arguments) args.emplace_back(a);
            result = success(
                boost::json::object{{"program", addon.settings->program.string()}, {"arguments", args}});
        } else {
            const auto& program = addon.settings->program;
            auto error = startDetached({program.string(), program.parent_path().string(), std::nullopt},
                                       addon.settings->arguments);
            if (error) {
                log::error("host_commands", "the cloud storage add-on " + program.string() + ": " + *error);
                result = failure(*error);
            } else {
                log::info("host_commands", "started the cloud storage add-on " + program.string());
                result = success();
            }
        }
    } else {
        result = failure("command " + name + " not found");
    }
    windows_.native().post(
        [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

ExternalProgram resolveExternalProgram(const std::string& os, const std::string& path) {
    ExternalProgram p;
    p.file = os == "Win" ? path + ".exe" : path;
    const std::string& s = p.file;
    const std::size_t prefix =
        s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' ? 2 : 0;
    std::size_t end = s.size();
    while (end > 0 && isSeparator(s[end - 1])) --end;
    std::size_t sep = std::string::npos;
    if (end > prefix) {
        for (std::size_t i = end; i-- > prefix;)
            if (isSeparator(s[i])) {
                sep = i;
                break;
            }
    }
    if (sep == std::string::npos) {
        // Empty, a bare name, a drive ("c:", "c:x.exe") or a root alone: no folder to start in.
        p.error = "Failed to extract directory from path";
        return p;
    }
    std::size_t parentEnd = sep;
    while (parentEnd > prefix && isSeparator(s[parentEnd - 1])) --parentEnd;
    p.directory = parentEnd == prefix ? s.substr(0, prefix + 1) : s.substr(0, parentEnd);
    return p;
}

std::optional<std::string> startDetached(const ExternalProgram& program,
                                         const std::vector<std::string>& arguments) {
    if (program.error) return program.error;
    // The program starts after the change of folder, so a relative name must not be read from there.
    std::error_code ec;
    const auto file = std::filesystem::absolute(program.file, ec);
    if (ec) return kAppErrorPrefix + ec.message();
    const auto directory = std::filesystem::absolute(program.directory, ec);
    if (ec) return kAppErrorPrefix + ec.message();
    if (auto err = spawnDetached(file.string(), arguments, directory.string()))
        return kAppErrorPrefix + errnoText(*err);
    return std::nullopt;
}

bool httpRequestAllowed(const std::string& url) {
    auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed) return false;
    auto scheme = parsed->scheme_id();
    if (scheme != boost::urls::scheme::http && scheme != boost::urls::scheme::https) return false;
    return parsed->has_authority() && !parsed->encoded_host().empty();
}

bool shellOpenAllowed(const std::string& target) {
    static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    // Control characters have no business in a link and could confuse the desktop's handler.
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f) return false;
    return std::regex_search(target, pattern);
}

std::optional<std::string> openWithDesktop(const std::string& target) {
    if (!shellOpenAllowed(target)) return "shell.open refused: " + target + " is outside the allowed scope";
    std::string opener = findInPath("xdg-open");
    if (opener.empty()) return std::string("Failed to open ") + target + ": xdg-open not found";
    const char* home = std::getenv("HOME");
    std::string dir = home && *home ? home : "/";
    if (auto err = spawnDetached(opener, {target}, dir))
        return "Failed to open " + target + ": " + errnoText(*err);
    return std::nullopt;
}

}  // namespace farnook::host
