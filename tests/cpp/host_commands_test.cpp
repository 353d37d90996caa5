#include "host/host_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "recording_windows.h"

namespace fs = std::filesystem;
using farnook::host::CommandResult;
using farnook::host::HostCommands;
using farnook::host::Windows;
using farnook::testing::RecordingWindows;

namespace {

struct CommandsFixture : ::testing::Test {
    RecordingWindows native;
    Windows windows{native};
    HostCommands commands{windows};

    // Calls a command and checks the answer only arrives through the main loop.
    CommandResult call(const std::string& name, boost::json::object args, const std::string& caller = "main",
                       HostCommands* with = nullptr) {
        std::optional<CommandResult> result;
        int calls = 0;
        (with ? *with : commands).call(caller, name, args, [&](CommandResult r) {
            ++calls;
            result = std::move(r);
        });
        EXPECT_FALSE(result.has_value()) << "answered before the main loop ran";
        native.drain();
        EXPECT_EQ(calls, 1);
        return result.value_or(CommandResult{"no answer", nullptr});
    }
};

TEST_F(CommandsFixture, ArgumentErrorsUseTheDocumentedTexts) {
    struct Case {
        std::string name;
        boost::json::object args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no_such_command", {}, "command no_such_command not found"},
        {"greet", {}, "command greet missing required key name"},
        {"zoom_window", {}, "command zoom_window missing required key scaleFactor"},
        {"execute_external_app",
         {{"path", "/bin/true"}},
         "command execute_external_app missing required key os"},
        {"execute_external_app", {{"os", "Linux"}}, "command execute_external_app missing required key path"},
        {"zoom_window", {{"scaleFactor", 0}}, "scaleFactor must be above 0"},
        {"zoom_window", {{"scaleFactor", -1.5}}, "scaleFactor must be above 0"},
        {"zoom_window", {{"scaleFactor", "2"}}, "scaleFactor must be a number above 0"},
    };
    windows.create("main", {});
    for (const auto& c : cases) {
        CommandResult r = call(c.name, c.args);
        ASSERT_TRUE(r.error.has_value()) << c.name;
        EXPECT_EQ(*r.error, c.error);
    }
    for (const auto& applied : native.applied)
        EXPECT_NE(applied.action, "setZoom") << "a refused zoom was applied";
}

TEST_F(CommandsFixture, GreetSaysItComesFromTheNativeHost) {
    CommandResult r = call("greet", {{"name", "Ada"}});
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.value, boost::json::value("Hello, Ada! You've been greeted from the native host!"));
}

TEST_F(CommandsFixture, ZoomAppliesToTheCallingWindow) {
    windows.create("main", {});
    windows.create("other", {});
    CommandResult r = call("zoom_window", {{"scaleFactor", 1.25}}, "other");
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(native.applied.size(), 1u);
    EXPECT_EQ(native.applied[0].label, "other");
    EXPECT_EQ(native.applied[0].action, "setZoom");
    EXPECT_DOUBLE_EQ(native.applied[0].value.to_number<double>(), 1.25);
}

TEST_F(CommandsFixture, CloseCommandsCloseOnlyTheirWindowAndOnlyWhenOpen) {
    EXPECT_FALSE(call("close_splashscreen", {}).error);
    EXPECT_FALSE(call("close_partners", {}).error);
    EXPECT_TRUE(native.applied.empty());

    windows.create("splashscreen", {});
    windows.create("partners", {});
    EXPECT_EQ(call("close_partners", {}).value, nullptr);
    ASSERT_EQ(native.applied.size(), 1u);
    EXPECT_EQ(native.applied[0].label, "partners");
    EXPECT_EQ(native.applied[0].action, "close");
    call("close_splashscreen", {});
    ASSERT_EQ(native.applied.size(), 2u);
    EXPECT_EQ(native.applied[1].label, "splashscreen");
}

TEST(ResolveExternalProgram, FolderFollowsWindowsPathRules) {
    struct Case {
        std::string os, path, file, directory;  // directory empty: refused
    };
    const std::vector<Case> cases = {
        {"Win", "c:/addons/x", "c:/addons/x.exe", "c:/addons"},
        {"Win", "c:\\a\\b", "c:\\a\\b.exe", "c:\\a"},
        {"Win", "c:/x", "c:/x.exe", "c:/"},
        {"Win", "/opt/tool/run", "/opt/tool/run.exe", "/opt/tool"},
        {"Linux", "/opt/tool/run", "/opt/tool/run", "/opt/tool"},
        {"linux", "/usr/bin//tool", "/usr/bin//tool", "/usr/bin"},
        {"Windows", "c:/addons/x", "c:/addons/x", "c:/addons"},  // only "Win" appends .exe
        {"Linux", "/tool", "/tool", "/"},
        {"Linux", "a/b\\c", "a/b\\c", "a/b"},
        {"Linux", "", "", ""},
        {"Win", "", ".exe", ""},
        {"Linux", "tool", "tool", ""},
        {"Win", "tool", "tool.exe", ""},
        {"Linux", "c:", "c:", ""},
        {"Linux", "c:tool", "c:tool", ""},
        {"Linux", "/", "/", ""},
        {"Linux", "c:/", "c:/", ""},
        {"Linux", "\\", "\\", ""},
    };
    for (const auto& c : cases) {
        auto p = farnook::host::resolveExternalProgram(c.os, c.path);
        EXPECT_EQ(p.file, c.file) << c.os << " " << c.path;
        if (c.directory.empty()) {
            ASSERT_TRUE(p.error) << c.os << " " << c.path << " gave " << p.directory;
            EXPECT_EQ(*p.error, "Failed to extract directory from path");
        } else {
            EXPECT_FALSE(p.error) << c.os << " " << c.path;
            EXPECT_EQ(p.directory, c.directory) << c.os << " " << c.path;
        }
    }
}

// A folder of its own for each test, removed afterwards.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "farnook-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A script that announces its pid, waits until the test has looked at its descriptors, then leaves its
// working folder as proof of the start.
void writeScript(const fs::path& file) {
    std::ofstream(file) << "#!/bin/sh\n"
                           "echo $$ > pid.tmp\n"
                           "mv pid.tmp pid.txt\n"
                           "while [ ! -e go ]; do sleep 0.05; done\n"
                           "pwd > started.tmp\n"
                           "mv started.tmp started.txt\n";
    chmod(file.c_str(), 0755);
}

// Fields of /proc/<pid>/stat after the command name: state, parent, ...
std::vector<std::string> statFields(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 1));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;) fields.push_back(f);
    return fields;
}

pid_t parentOf(const std::string& pid) {
    auto f = statFields(pid);
    return f.size() > 1 ? std::stoi(f[1]) : -1;
}

int zombieChildren() {
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto f = statFields(name);
        if (f.size() > 1 && f[0] == "Z" && std::stoi(f[1]) == getpid()) ++zombies;
    }
    return zombies;
}

bool waitFor(const fs::path& file) {
    for (int i = 0; i < 500 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(file);
}

TEST_F(CommandsFixture, StartsTheProgramDetachedInItsFolder) {
    struct Case {
        std::string os, fileName, pathGiven;
    };
    // Opened without close-on-exec, as careless library code might.
    TempFolder host;
    const fs::path leaked = fs::canonical(host.path) / "host-only.txt";
    int leakedFd = ::open(leaked.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(leakedFd, 0);
    for (const Case& c : {Case{"Linux", "tool.sh", "tool.sh"}, Case{"Win", "x.exe", "x"}}) {
        TempFolder dir;
        writeScript(dir.path / c.fileName);
        CommandResult r =
            call("execute_external_app", {{"os", c.os}, {"path", (dir.path / c.pathGiven).string()}});
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_EQ(zombieChildren(), 0) << "the host left a child to reap";
        ASSERT_TRUE(waitFor(dir.path / "pid.txt")) << c.os;
        std::string pid;
        std::getline(std::ifstream(dir.path / "pid.txt"), pid);
        std::map<int, std::string> open;
        for (const auto& entry : fs::directory_iterator("/proc/" + pid + "/fd"))
            open[std::stoi(entry.path().filename())] = fs::read_symlink(entry.path()).string();
        EXPECT_NE(parentOf(pid), getpid()) << "the program is the host's own child";
        EXPECT_NE(getsid(std::stoi(pid)), getsid(0)) << "the program shares the host's session";
        std::ofstream(dir.path / "go").close();

        ASSERT_TRUE(waitFor(dir.path / "started.txt")) << c.os;
        std::string cwd;
        std::getline(std::ifstream(dir.path / "started.txt"), cwd);
        EXPECT_EQ(fs::canonical(cwd), fs::canonical(dir.path));
        // stdin, stdout and stderr go to /dev/null, and nothing of the host's leaks into the program.
        for (int fd : {0, 1, 2}) EXPECT_EQ(open[fd], "/dev/null") << "descriptor " << fd;
        for (const auto& [fd, target] : open)
            EXPECT_NE(target, leaked.string()) << "inherited descriptor " << fd;
    }
    ::close(leakedFd);
}

TEST_F(CommandsFixture, ReportsWhyTheProgramCouldNotStart) {
    TempFolder dir;
    std::ofstream(dir.path / "plain.txt") << "not a program\n";
    struct Case {
        fs::path path;
        std::string error;
    };
    const std::vector<Case> cases = {
        {dir.path / "missing", "Failed to execute the Dedov Eraz Odadera: No such file or directory"},
        {dir.path / "plain.txt", "Failed to execute the Dedov Eraz Odadera: Permission denied"},
        {dir.path / "gone" / "tool", "Failed to execute the Dedov Eraz Odadera: No such file or directory"},
    };
    for (const auto& c : cases) {
        CommandResult r = call("execute_external_app", {{"os", "Linux"}, {"path", c.path.string()}});
        ASSERT_TRUE(r.error) << c.path;
        EXPECT_EQ(*r.error, c.error);
    }
    CommandResult bare = call("execute_external_app", {{"os", "Linux"}, {"path", "tool"}});
    ASSERT_TRUE(bare.error);
    EXPECT_EQ(*bare.error, "Failed to extract directory from path");
}

// A relative program path names a file seen from where the host runs, not from the folder the program
// starts in (addons/tool.sh must not become addons/addons/tool.sh).
TEST_F(CommandsFixture, RelativeProgramPathsAreTakenFromTheCallersFolder) {
    TempFolder here;
    fs::create_directories(here.path / "addons");
    writeScript(here.path / "addons" / "tool.sh");
    const fs::path before = fs::current_path();
    fs::current_path(here.path);
    CommandResult r = call("execute_external_app", {{"os", "Linux"}, {"path", "addons/tool.sh"}});
    CommandResult dotted =
        call("execute_external_app", {{"os", "Linux"}, {"path", "./addons/../addons/none"}});
    fs::current_path(before);
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_TRUE(waitFor(here.path / "addons" / "pid.txt"));
    std::ofstream(here.path / "addons" / "go").close();
    ASSERT_TRUE(waitFor(here.path / "addons" / "started.txt"));
    std::string cwd;
    std::getline(std::ifstream(here.path / "addons" / "started.txt"), cwd);
    EXPECT_EQ(fs::canonical(cwd), fs::canonical(here.path / "addons"));
    ASSERT_TRUE(dotted.error);
    EXPECT_EQ(*dotted.error, "Failed to execute the Dedov Eraz Odadera: No such file or directory");
}

// The add-on's program and arguments come from the installation's settings file; the page only asks.
TEST_F(CommandsFixture, TheAddonIsFoundAndStartedFromTheSettingsFile) {
    TempFolder config;
    fs::create_directories(config.path / "addon");
    // Writes its arguments, one a line, where it starts.
    std::ofstream(config.path / "addon" / "service.sh")
        << "#!/bin/sh\n"
           "for a in \"$@\"; do echo \"$a\"; done > args.tmp\n"
           "mv args.tmp args.txt\n";
    chmod((config.path / "addon" / "service.sh").c_str(), 0755);
    const fs::path file = config.path / "feed.toml";
    std::ofstream(file) << "[feed]\npassphrase = \"x\"\n[addon]\nprogram = \"addon/service.sh\"\n"
                           "arguments = [\"--port\", \"3006\", \"two words\", \"$HOME;x\"]\n";
    HostCommands configured{windows, {.feedConfig = file}};

    CommandResult where = call("addon_program", {}, "main", &configured);
    ASSERT_FALSE(where.error) << *where.error;
    EXPECT_EQ(where.value.at("program"), boost::json::value((config.path / "addon" / "service.sh").string()));
    EXPECT_EQ(where.value.at("arguments"), (boost::json::array{"--port", "3006", "two words", "$HOME;x"}));

    CommandResult started = call("start_addon", {}, "main", &configured);
    ASSERT_FALSE(started.error) << *started.error;
    ASSERT_TRUE(waitFor(config.path / "addon" / "args.txt"));
    std::ifstream args(config.path / "addon" / "args.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(args, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"--port", "3006", "two words", "$HOME;x"}))
        << "handed over as they are, no shell";

    struct Case {
        const char* name;
        std::string toml;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no table", "[feed]\npassphrase = \"x\"\n",
         "no cloud storage add-on is set up: name its program in the [addon] table of " + file.string()},
        {"no program", "[addon]\narguments = []\n",
         "no cloud storage add-on is set up: name its program in the [addon] table of " + file.string()},
        {"arguments not texts", "[addon]\nprogram = \"/bin/true\"\narguments = [1]\n",
         "feed settings file " + file.string() + ": addon.arguments must be a list of texts"},
        {"missing program", "[addon]\nprogram = \"gone/tool\"\n",
         "Failed to execute the Dedov Eraz Odadera: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file) << c.toml;
        CommandResult r = call("start_addon", {}, "main", &configured);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(*r.error, c.error);
    }
    HostCommands none{windows, {.feedConfig = config.path / "absent.toml"}};
    CommandResult r = call("addon_program", {}, "main", &none);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("does not exist"), std::string::npos) << *r.error;
}

TEST(HostServiceScopes, HttpRequestsOnlyToHttpAndHttpsHosts) {
    for (const char* url : {"http://example.com/", "https://example.com/a?b=c", "http://127.0.0.1:8080/x",
                            "https://example.com"})
        EXPECT_TRUE(farnook::host::httpRequestAllowed(url)) << url;
    for (const char* url : {"file:///etc/passwd", "ftp://example.com/", "http:///path", "example.com/", "",
                            "javascript:alert(1)", "http//example.com/"})
        EXPECT_FALSE(farnook::host::httpRequestAllowed(url)) << url;
}

TEST(HostServiceScopes, ShellOpenOnlyMailTelAndWebLinks) {
    for (const char* t : {"mailto:someone@example.com", "tel:0123456", "https://example.com", "http://ab"})
        EXPECT_TRUE(farnook::host::shellOpenAllowed(t)) << t;
    for (const char* t : {"file:///etc/passwd", "/usr/bin/xterm", "https://", "https://a", "mailto:",
                          "--help", "smb://server/share", "https://example.com\n--x", " https://example.com"})
        EXPECT_FALSE(farnook::host::shellOpenAllowed(t)) << t;
}

}  // namespace
