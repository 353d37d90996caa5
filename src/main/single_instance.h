#pragma once
// One running instance per user and profile folder. The guard is a lock file plus a Unix socket inside
// the profile folder (mode 0700), so no other user can reach it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace farnook {

class SingleInstance {
public:
    // What a second start handed over.
    using Handler = std::function<void(std::vector<std::string> args, std::string cwd)>;

    // Tries to become the running instance for `profile`. When another instance holds it, sends it
    // `args` and the working directory and returns nullptr (the caller exits 0).
    static std::unique_ptr<SingleInstance> acquire(const std::filesystem::path& profile,
                                                   const std::vector<std::string>& args);
    ~SingleInstance();

    // Starts listening on a thread of its own; `handler` is called on that thread for each second start.
    void listen(Handler handler);

private:
    SingleInstance() = default;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace farnook
