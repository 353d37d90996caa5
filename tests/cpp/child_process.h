#pragma once
// A child process of a test (a node stand-in, a broker, a subscriber) whose stdout is read line by line,
// and whose stdin, when asked for, takes lines. Ended with SIGTERM and waited for when the object goes.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct Child {
    pid_t pid = -1;
    int out = -1;
    int in = -1;
    std::string buffered;

    Child(std::vector<std::string> argv, const std::filesystem::path& cwd,
          const std::vector<std::string>& env = {}, bool withStdin = false) {
        int fds[2], ins[2] = {-1, -1};
        if (pipe(fds) != 0 || (withStdin && pipe(ins) != 0)) throw std::runtime_error("pipe");
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            if (withStdin) {
                dup2(ins[0], 0);
                close(ins[0]);
                close(ins[1]);
            }
            if (chdir(cwd.c_str()) != 0) _exit(126);
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
        if (withStdin) {
            close(ins[0]);
            in = ins[1];
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
        if (in >= 0) close(in);
    }

    // Writes one line to the child's stdin (a child started with withStdin).
    void writeLine(const std::string& line) {
        const std::string text = line + "\n";
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = write(in, text.data() + at, text.size() - at);
            if (n <= 0) throw std::runtime_error("writing to a child failed");
            at += static_cast<std::size_t>(n);
        }
    }

    // The next line of output; "" when the child ends first or nothing comes within the guard time.
    std::string readLine(int guardMs = 30000) {
        for (;;) {
            if (auto nl = buffered.find('\n'); nl != std::string::npos) {
                std::string line = buffered.substr(0, nl);
                buffered.erase(0, nl + 1);
                return line;
            }
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, guardMs) <= 0) return {};
            char buf[4096];
            const ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) return {};
            buffered.append(buf, static_cast<std::size_t>(n));
        }
    }
};

}  // namespace testsupport
