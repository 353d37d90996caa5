#include "store/database_files.h"

#include "common/log.h"
#include "store/sqlite_db.h"

namespace farnook::store {

std::filesystem::path databasePath(const std::filesystem::path& profile, const std::string& name) {
    return profile / "db" / name;
}

bool declareKickDatabase(const std::filesystem::path& profile) {
    try {
        Database db(profile, "kick_db");
        db.exec(
            "CREATE TABLE IF NOT EXISTS kicks (id INTEGER PRIMARY KEY AUTOINCREMENT, well_id);"
            "CREATE INDEX IF NOT EXISTS kicks_well_id ON kicks (well_id);");
        return true;
    } catch (const StoreError& e) {
        log::error("store", std::string("kick_db: ") + e.what());
        return false;
    }
}

}  // namespace farnook::store
