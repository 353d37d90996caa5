#pragma once
// The process's one logger: stderr and a file under the profile's logs/ folder.
// Lines read "[origin] - text"; levels follow the pages' console: log, info, warning, error, plus debug for
// lines per record, written only when FARNOOK_LOG_DEBUG=1 is set at start (a rig sends a record a second
// or more: 86,400 lines a day would bury everything else).
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace farnook::log {

enum class Level { Debug, Log, Info, Warning, Error };

// Whether debug lines are written; callers check it before building an expensive line.
bool debugEnabled();

// Adds the file sink; before this call lines go to stderr only.
void openFile(const std::filesystem::path& logsDir);

void write(Level level, std::string_view origin, std::string_view text);
inline void debug(std::string_view origin, std::string_view text) {
    if (debugEnabled()) write(Level::Debug, origin, text);
}
inline void log(std::string_view origin, std::string_view text) { write(Level::Log, origin, text); }
inline void info(std::string_view origin, std::string_view text) { write(Level::Info, origin, text); }
inline void warning(std::string_view origin, std::string_view text) { write(Level::Warning, origin, text); }
inline void error(std::string_view origin, std::string_view text) { write(Level::Error, origin, text); }

// "log", "info", "warning"/"warn", "error"; anything else reads as log.
Level parseLevel(std::string_view name);

// In place of a line per record: counts what happened to each record and writes one line a minute,
// "<n> <what> in <s> s" (with ", <m> failed" when some did), at the first event a minute or more after
// the line before. Thread-safe; a quiet minute writes nothing.
class MinuteCounts {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    MinuteCounts(std::string origin, std::string what, Clock clock = std::chrono::steady_clock::now);
    void add(bool failed = false);

private:
    std::string origin_, what_;
    Clock clock_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point start_;
    std::size_t count_ = 0, failed_ = 0;
};

}  // namespace farnook::log
