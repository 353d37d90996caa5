#include "main/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/log.h"

namespace fs = std::filesystem;

namespace farnook {
namespace {

constexpr std::size_t kMaxMessage = 1 << 20;
constexpr auto kHandOverTimeout = std::chrono::seconds(10);

[[noreturn]] void fail(const std::string& what, int err = errno) {
    throw std::system_error(err, std::generic_category(), what);
}

// A folder of this user that no one else can change. One made here is made private (0700); one that
// exists keeps its permissions (a profile may be a folder the user shares for reading, even the home
// folder), but is refused when others may write to it, or, in a shared folder such as /tmp, when it is a
// symlink or belongs to someone else.
void ensurePrivateFolder(const fs::path& dir, bool followSymlink) {
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create " + dir.string());
    struct stat st {};
    if ((followSymlink ? stat(dir.c_str(), &st) : lstat(dir.c_str(), &st)) != 0)
        fail("cannot inspect " + dir.string());
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(dir.string() + " is not a folder");
    if (st.st_uid != geteuid()) throw std::runtime_error(dir.string() + " belongs to another user");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::runtime_error(dir.string() +
                                 " can be changed by other users; use a folder only you can write to"
                                 " (chmod go-w)");
}

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// profile/instance.sock, or a private folder under the runtime folder when that path does not fit sun_path.
fs::path socketPath(const fs::path& profile) {
    fs::path p = profile / "instance.sock";
    if (p.native().size() < sizeof(sockaddr_un{}.sun_path)) return p;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path base =
        runtime && *runtime && fs::path(runtime).is_absolute() ? fs::path(runtime) : fs::path("/tmp");
    char name[64];
    std::snprintf(name, sizeof name, "farnook-%u-%016llx", static_cast<unsigned>(geteuid()),
                  static_cast<unsigned long long>(fnv1a(profile.native())));
    fs::path dir = base / name;
    ensurePrivateFolder(dir, false);
    p = dir / "instance.sock";
    if (p.native().size() >= sizeof(sockaddr_un{}.sun_path))
        throw std::runtime_error("no usable path for the instance socket");
    return p;
}

sockaddr_un address(const fs::path& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.native().size() + 1);
    return a;
}

bool peerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

void setTimeouts(int fd, std::chrono::milliseconds t) {
    timeval tv{};
    tv.tv_sec = t.count() / 1000;
    tv.tv_usec = (t.count() % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads up to and without the first newline.
bool readLine(int fd, std::string& line) {
    line.clear();
    char buf[4096];
    while (line.size() < kMaxMessage) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        line.append(buf, static_cast<std::size_t>(n));
        if (auto nl = line.find('\n'); nl != std::string::npos) {
            line.resize(nl);
            return true;
        }
    }
    return false;
}

std::string currentDirectory() {
    std::error_code ec;
    auto cwd = fs::current_path(ec);
    return ec ? std::string() : cwd.string();
}

// Hands the arguments to the running instance. False when nobody answers at the socket (yet).
bool handOver(const fs::path& sock, const std::vector<std::string>& args) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("socket");
    sockaddr_un a = address(sock);
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && peerIsSameUser(fd)) {
        setTimeouts(fd, std::chrono::duration_cast<std::chrono::milliseconds>(kHandOverTimeout));
        boost::json::array list;
        for (const auto& arg : args) list.emplace_back(arg);
        std::string message =
            boost::json::serialize(boost::json::object{{"args", list}, {"cwd", currentDirectory()}});
        std::string answer;
        ok = sendAll(fd, message + "\n") && readLine(fd, answer) && answer == "ok";
    }
    close(fd);
    return ok;
}

}  // namespace

struct SingleInstance::State {
    int lockFd = -1;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    fs::path socket;
    std::thread thread;
};

std::unique_ptr<SingleInstance> SingleInstance::acquire(const fs::path& profileIn,
                                                        const std::vector<std::string>& args) {
    ensurePrivateFolder(fs::absolute(profileIn), true);
    const fs::path profile = fs::canonical(profileIn);
    const fs::path lockPath = profile / "instance.lock";
    const fs::path sock = socketPath(profile);

    int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) fail("cannot open " + lockPath.string());

    // The lock decides who runs; the socket file may be left over from a crash. A starting or stopping
    // instance holds the lock without answering yet, so keep trying both for a while.
    const auto deadline = std::chrono::steady_clock::now() + kHandOverTimeout;
    for (;;) {
        if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            int err = errno;
            close(lockFd);
            fail("cannot lock " + lockPath.string(), err);
        }
        if (handOver(sock, args)) {
            close(lockFd);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            close(lockFd);
            throw std::runtime_error("another instance holds " + lockPath.string() + " but does not answer");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    std::unique_ptr<SingleInstance> self(new SingleInstance);
    self->state_ = std::make_unique<State>();
    State& s = *self->state_;
    s.lockFd = lockFd;
    s.socket = sock;
    unlink(sock.c_str());
    s.listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listenFd < 0) fail("socket");
    sockaddr_un a = address(sock);
    if (bind(s.listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        fail("cannot bind " + sock.string());
    chmod(sock.c_str(), 0600);
    if (::listen(s.listenFd, 16) != 0) fail("cannot listen on " + sock.string());
    if (pipe2(s.stopPipe, O_CLOEXEC) != 0) fail("pipe");
    return self;
}

void SingleInstance::listen(Handler handler) {
    State& s = *state_;
    s.thread = std::thread([&s, handler = std::move(handler)] {
        for (;;) {
            pollfd fds[2] = {{s.listenFd, POLLIN, 0}, {s.stopPipe[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                log::error("single_instance", std::string("poll failed: ") + std::strerror(errno));
                return;
            }
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            int fd = accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            if (!peerIsSameUser(fd)) {
                log::warning("single_instance", "refused a connection from another user");
                close(fd);
                continue;
            }
            setTimeouts(fd, std::chrono::seconds(2));
            std::string line;
            std::vector<std::string> args;
            std::string cwd;
            bool valid = false;
            if (readLine(fd, line)) {
                boost::system::error_code ec;
                auto v = boost::json::parse(line, ec);
                if (!ec && v.is_object()) {
                    const auto& o = v.get_object();
                    const auto* a = o.if_contains("args");
                    const auto* c = o.if_contains("cwd");
                    valid = a && a->is_array() && c && c->is_string();
                    if (valid) {
                        for (const auto& item : a->get_array()) {
                            if (!item.is_string()) {
                                valid = false;
                                break;
                            }
                            args.emplace_back(item.get_string());
                        }
                        cwd = std::string(c->get_string());
                    }
                }
            }
            if (valid) sendAll(fd, "ok\n");
            close(fd);
            if (!valid) {
                log::warning("single_instance", "ignored a malformed hand-over");
                continue;
            }
            try {
                handler(std::move(args), std::move(cwd));
            } catch (const std::exception& e) {
                log::error("single_instance", std::string("hand-over handler failed: ") + e.what());
            }
        }
    });
}

SingleInstance::~SingleInstance() {
    if (!state_) return;
    State& s = *state_;
    if (s.thread.joinable()) {
        char c = 1;
        while (write(s.stopPipe[1], &c, 1) < 0 && errno == EINTR) {
        }
        s.thread.join();
    }
    for (int fd : {s.listenFd, s.stopPipe[0], s.stopPipe[1]})
        if (fd >= 0) close(fd);
    // Still holding the lock, so the socket file is ours to remove.
    unlink(s.socket.c_str());
    close(s.lockFd);
}

}  // namespace farnook
