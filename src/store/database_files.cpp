#include "store/database_files.h"

#include <sqlite3.h>

#include "common/log.h"

namespace farnook::store {

std::filesystem::path databasePath(const std::filesystem::path& profile, const std::string& name) {
    return profile / "db" / name;
}

bool declareKickDatabase(const std::filesystem::path& profile) {
    std::error_code ec;
    std::filesystem::create_directories(profile / "db", ec);
    sqlite3* db = nullptr;
    auto path = databasePath(profile, "kick_db");
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        log::error("store",
                   "cannot open " + path.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close(db);
        return false;
    }
    char* error = nullptr;
    int rc = sqlite3_exec(db,
                          "PRAGMA journal_mode=WAL;"
                          "CREATE TABLE IF NOT EXISTS kicks (id INTEGER PRIMARY KEY AUTOINCREMENT, well_id);"
                          "CREATE INDEX IF NOT EXISTS kicks_well_id ON kicks (well_id);",
                          nullptr, nullptr, &error);
    if (rc != SQLITE_OK) log::error("store", std::string("kick_db: ") + (error ? error : "failed"));
    sqlite3_free(error);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

}  // namespace farnook::store
