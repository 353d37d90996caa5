#include "common/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdlib>
#include <memory>

namespace farnook::log {
namespace {

constexpr const char* kPattern = "%Y-%m-%d %H:%M:%S.%e %v";

struct Logger {
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks;
    std::shared_ptr<spdlog::logger> logger;
    bool debug = false;
};

// Never destroyed: threads still running at exit may log.
Logger& instance() {
    static Logger* l = [] {
        auto* created = new Logger;
        created->sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
        created->sinks->add_sink(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        created->logger = std::make_shared<spdlog::logger>("farnook", created->sinks);
        // The level is part of the message: spdlog's own level names differ from the pages' console.
        created->logger->set_pattern(kPattern);
        const char* debug = std::getenv("FARNOOK_LOG_DEBUG");
        created->debug = debug && std::string_view(debug) == "1";
        created->logger->set_level(spdlog::level::trace);
        created->logger->flush_on(spdlog::level::trace);
        return created;
    }();
    return *l;
}

const char* levelName(Level level) {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Log:
            return "log";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "log";
}

spdlog::level::level_enum spdLevel(Level level) {
    switch (level) {
        case Level::Debug:
            return spdlog::level::trace;
        case Level::Log:
            return spdlog::level::debug;
        case Level::Info:
            return spdlog::level::info;
        case Level::Warning:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
    }
    return spdlog::level::debug;
}

}  // namespace

void openFile(const std::filesystem::path& logsDir) {
    try {
        std::filesystem::create_directories(logsDir);
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((logsDir / "farnook.log").string(),
                                                                           5 * 1024 * 1024, 3);
        // A sink added later does not inherit the logger's pattern.
        file->set_pattern(kPattern);
        instance().sinks->add_sink(file);
    } catch (const std::exception& e) {
        error("log", std::string("cannot open the log file in ") + logsDir.string() + ": " + e.what());
    }
}

bool debugEnabled() { return instance().debug; }

void write(Level level, std::string_view origin, std::string_view text) {
    if (level == Level::Debug && !debugEnabled()) return;
    try {
        instance().logger->log(spdLevel(level), "{:<7} [{}] - {}", levelName(level), origin, text);
    } catch (...) {
        // A logger that throws must not take the caller down.
    }
}

Level parseLevel(std::string_view name) {
    if (name == "info") return Level::Info;
    if (name == "warning" || name == "warn") return Level::Warning;
    if (name == "error") return Level::Error;
    return Level::Log;
}

MinuteCounts::MinuteCounts(std::string origin, std::string what, Clock clock)
    : origin_(std::move(origin)), what_(std::move(what)), clock_(std::move(clock)), start_(clock_()) {}

void MinuteCounts::add(bool failed) {
    std::string line;
    {
        std::lock_guard lock(mutex_);
        const auto now = clock_();
        if (now - start_ >= std::chrono::minutes(1)) {
            if (count_ > 0) {
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
                line = std::to_string(count_) + " " + what_ + " in " + std::to_string(seconds) + " s";
                if (failed_ > 0) line += ", " + std::to_string(failed_) + " failed";
            }
            start_ = now;
            count_ = failed_ = 0;
        }
        ++count_;
        failed_ += failed;
    }
    if (!line.empty()) info(origin_, line);
}

}  // namespace farnook::log
