#pragma once
// A thin RAII layer over SQLite for the local databases: one file per database under profile/db/,
// WAL journal, a busy timeout so that connections of other threads wait instead of failing.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace farnook::store {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::int64_t value);
    Statement& bindBlob(int index, const void* data, std::size_t size);
    Statement& bindNull(int index);
    // True while a row is ready; false when done. Throws StoreError on failure.
    bool step();
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string_view text(int column) const;
    std::string_view blob(int column) const;
    int type(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

enum class OpenMode {
    ReadWrite,  // creates the file when missing and makes sure it is in WAL mode
    ReadOnly,   // an existing file only, never written: safe beside a recording process
};

class Database {
public:
    static constexpr int kBusyTimeoutMs = 10000;

    // Opens profile/db/`name` (ReadWrite: creating it when missing). Throws StoreError.
    Database(const std::filesystem::path& profile, const std::string& name,
             OpenMode mode = OpenMode::ReadWrite);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql);
    Statement prepare(const char* sql) { return Statement(db_, sql); }
    sqlite3* handle() { return db_; }
    const std::string& name() const { return name_; }

private:
    sqlite3* db_ = nullptr;
    std::string name_;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace farnook::store
