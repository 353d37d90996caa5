// The real program started twice on one profile: the second start hands its arguments to the first and ends.
#include "main/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "farnook-si-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct Process {
    pid_t pid = -1;
    int out = -1;  // its stdout
    std::string buffered;

    Process(const std::vector<std::string>& args, const fs::path& cwd) {
        int pipeFds[2];
        EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        std::vector<std::string> all = {FARNOOK_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid, FARNOOK_BINARY, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        out = pipeFds[0];
    }
    ~Process() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }

    // Reads stdout until a line starting with `prefix` arrives (or the program ends / 30 s pass).
    std::string lineStartingWith(const std::string& prefix) {
        for (int rounds = 0; rounds < 300; ++rounds) {
            for (std::size_t nl; (nl = buffered.find('\n')) != std::string::npos;) {
                std::string line = buffered.substr(0, nl);
                buffered.erase(0, nl + 1);
                if (line.rfind(prefix, 0) == 0) return line;
            }
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) return {};
            buffered.append(buf, static_cast<std::size_t>(n));
        }
        return {};
    }

    // Exit status, waiting up to 30 s; -1 if it is still running.
    int exitCode() {
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(100000);
        }
        return -1;
    }
};

TEST(SingleInstance, SecondStartHandsItsArgumentsToTheFirst) {
    TempFolder profile, elsewhere;
    const std::vector<std::string> common = {"--backend", "browser",   "--port",
                                             "0",         "--profile", profile.path.string()};
    Process first(common, profile.path);
    // The browser backend prints its address once it listens.
    ASSERT_NE(first.lineStartingWith("farnook: open http://127.0.0.1:"), "")
        << "the first start did not come up";

    std::vector<std::string> secondArgs = common;
    secondArgs.push_back("well 7.csv");
    Process second(secondArgs, elsewhere.path);
    EXPECT_EQ(second.exitCode(), 0);

    std::string line = first.lineStartingWith("Korvane Farnook, ");
    std::string expected =
        "Korvane Farnook, [\"--backend\", \"browser\", \"--port\", \"0\", \"--profile\", \"" +
        profile.path.string() + "\", \"well 7.csv\"], " + elsewhere.path.string();
    EXPECT_EQ(line, expected);
}

TEST(SingleInstance, AStaleSocketFromACrashDoesNotBlockAStart) {
    TempFolder profile;
    {
        auto crashed = farnook::SingleInstance::acquire(profile.path, {});
        ASSERT_TRUE(crashed);
    }
    // What a killed instance leaves: the socket file without a listener, the lock file without a lock.
    int fd = open((profile.path / "instance.sock").c_str(), O_CREAT | O_WRONLY, 0600);
    close(fd);
    auto next = farnook::SingleInstance::acquire(profile.path, {});
    ASSERT_TRUE(next);
    EXPECT_EQ(fs::status(profile.path).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(SingleInstance, HandOverWithinOneProcessAndALongProfilePath) {
    TempFolder base;
    // Longer than a Unix socket path may be: the socket moves to a private runtime folder.
    fs::path profile = base.path / std::string(60, 'p') / std::string(60, 'q');
    auto running = farnook::SingleInstance::acquire(profile, {});
    ASSERT_TRUE(running);
    std::promise<std::pair<std::vector<std::string>, std::string>> got;
    running->listen([&](std::vector<std::string> args, std::string cwd) { got.set_value({args, cwd}); });

    auto second = farnook::SingleInstance::acquire(profile, {"--x", "y"});
    EXPECT_FALSE(second);
    auto future = got.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto [args, cwd] = future.get();
    EXPECT_EQ(args, (std::vector<std::string>{"--x", "y"}));
    EXPECT_EQ(cwd, fs::current_path().string());
}

// A profile folder keeps the permissions it had: only one the program makes is made private, and one that
// others may write to (where they could plant a database, a socket or web data) is refused.
TEST(SingleInstance, ProfilePermissionsAreKeptAndAFolderOthersCanWriteIsRefused) {
    struct Case {
        const char* name;
        int mode;  // -1: the folder does not exist yet
        bool accepted;
        int modeAfter;
    };
    const Case cases[] = {
        {"made here", -1, true, 0700},
        {"private", 0700, true, 0700},
        {"readable by all, like a home folder", 0755, true, 0755},
        {"readable by the group", 0750, true, 0750},
        {"writable by the group", 0770, false, 0770},
        {"writable by all", 0777, false, 0777},
        {"writable by others only", 0703, false, 0703},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder base;
        fs::path profile = base.path / "profile";
        if (c.mode >= 0) {
            fs::create_directory(profile);
            ASSERT_EQ(chmod(profile.c_str(), static_cast<mode_t>(c.mode)), 0);
        }
        std::string error;
        try {
            auto instance = farnook::SingleInstance::acquire(profile, {});
            EXPECT_TRUE(instance);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error.empty(), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("can be changed by other users"), std::string::npos) << error;
        }
        EXPECT_EQ(static_cast<int>(fs::status(profile).permissions() & fs::perms::all), c.modeAfter);
        EXPECT_EQ(fs::exists(profile / "instance.lock"), c.accepted)
            << "nothing is written into a refused one";
    }
}

TEST(SingleInstance, TheProgramRefusesToStartOnAProfileOthersCanWrite) {
    TempFolder profile;
    ASSERT_EQ(chmod(profile.path.c_str(), 0777), 0);
    Process run({"--backend", "browser", "--port", "0", "--profile", profile.path.string()}, profile.path);
    EXPECT_NE(run.exitCode(), 0);
    EXPECT_FALSE(fs::exists(profile.path / "logs"));
}

}  // namespace
