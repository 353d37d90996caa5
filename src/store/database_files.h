#pragma once
// Where the local databases live: one SQLite file per database in the profile's db/ folder.
#include <filesystem>
#include <string>

namespace farnook::store {

std::filesystem::path databasePath(const std::filesystem::path& profile, const std::string& name);

// Creates kick_db with its table `kicks` (key `id`, index on `well_id`) if missing. Nothing is stored there.
// Returns false (and logs) when the file cannot be opened.
bool declareKickDatabase(const std::filesystem::path& profile);

}  // namespace farnook::store
