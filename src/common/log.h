#pragma once
// The process's one logger: stderr and a file under the profile's logs/ folder.
// Lines read "[origin] - text"; levels follow the pages' console: log, info, warning, error.
#include <filesystem>
#include <string>
#include <string_view>

namespace farnook::log {

enum class Level { Log, Info, Warning, Error };

// Adds the file sink; before this call lines go to stderr only.
void openFile(const std::filesystem::path& logsDir);

void write(Level level, std::string_view origin, std::string_view text);
inline void log(std::string_view origin, std::string_view text) { write(Level::Log, origin, text); }
inline void info(std::string_view origin, std::string_view text) { write(Level::Info, origin, text); }
inline void warning(std::string_view origin, std::string_view text) { write(Level::Warning, origin, text); }
inline void error(std::string_view origin, std::string_view text) { write(Level::Error, origin, text); }

// "log", "info", "warning"/"warn", "error"; anything else reads as log.
Level parseLevel(std::string_view name);

}  // namespace farnook::log
