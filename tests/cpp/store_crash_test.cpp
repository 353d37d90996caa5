// Crash safety of recording: a recording process killed with SIGKILL at any moment leaves every database
// of the profile openable and intact, holding every record whose storing had returned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "store/recorder.h"
#include "store_test_support.h"

using namespace farnook;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

constexpr double kFrom = 1765792800000;
constexpr std::uint32_t kMaxRecords = 200000;  // never reached before the kill; bounds the child anyway

// The child: records well records whose measured_depth is their index, writing the count of stored
// records to `report` after each. A zero marker pause with the loop run after each record gives every
// record a depth marker too, so both databases are written throughout.
[[noreturn]] void recordUntilKilled(const fs::path& profile, int report) {
    try {
        boost::asio::io_context io;
        store::Recorder recorder(profile, io, std::chrono::milliseconds(0));
        for (std::uint32_t i = 0; i < kMaxRecords; ++i) {
            recorder.record(json::object{{"well_id", "W"},
                                         {"company_id", "C"},
                                         {"timestamp", kFrom + 1000.0 * i},
                                         {"measured_depth", static_cast<double>(i)},
                                         {"hook_load", "12.5"}});
            io.restart();
            io.run();
            const std::uint32_t done = i + 1;
            if (write(report, &done, sizeof done) != static_cast<ssize_t>(sizeof done)) _exit(3);
        }
    } catch (...) {
        _exit(2);
    }
    pause();
    _exit(0);
}

struct Sqlite {
    sqlite3* db = nullptr;
    explicit Sqlite(const fs::path& file) {
        // Read-write, so that opening recovers the WAL the way the viewer's next start would.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << file << ": " << (db ? sqlite3_errmsg(db) : "cannot open");
        }
    }
    ~Sqlite() { sqlite3_close(db); }
    // Every row's first column as text; a failed statement fails the test.
    std::vector<std::string> column(const char* sql) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            return out;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        return out;
    }
};

// The measured depths of the stored records, in key order.
std::vector<double> depths(Sqlite& db, const char* sql) {
    std::vector<double> out;
    for (const auto& text : db.column(sql)) {
        const auto v = json::parse(text).at("measured_depth");
        out.push_back(v.is_string() ? std::stod(std::string(v.as_string())) : v.to_number<double>());
    }
    return out;
}

// Depths 0, 1, 2, ... with none missing, doubled or out of order.
void expectPrefix(const std::vector<double>& d, const char* what) {
    for (std::size_t i = 0; i < d.size(); ++i)
        if (d[i] != static_cast<double>(i)) {
            ADD_FAILURE() << what << ": position " << i << " holds depth " << d[i];
            return;
        }
}

struct KillPoint {
    std::uint32_t afterStored;  // reports to wait for before the kill
    int thenMicroseconds;       // more recording before the kill, so it lands anywhere in an insert
};

class StoreCrash : public testing_support::ProfileFixture, public ::testing::WithParamInterface<KillPoint> {};

}  // namespace

TEST_P(StoreCrash, KilledRecorderLeavesIntactDatabasesWithEveryStoredRecord) {
    const auto point = GetParam();
    const fs::path childLog = profile / "child.log";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        // The recorder logs every record; keep that out of the test's output.
        const int logFd = open(childLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (logFd >= 0) dup2(logFd, 2);
        recordUntilKilled(profile, fds[1]);
    }
    close(fds[1]);

    std::uint32_t stored = 0;
    std::string pending;
    // Reads reports; false at end of stream or when nothing comes within the (generous) guard.
    auto readReports = [&](int guardMs) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, guardMs) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) return false;
        pending.append(buf, static_cast<std::size_t>(n));
        while (pending.size() >= sizeof stored) {
            std::memcpy(&stored, pending.data(), sizeof stored);
            pending.erase(0, sizeof stored);
        }
        return true;
    };
    while (stored < point.afterStored)
        if (!readReports(60000)) break;
    std::this_thread::sleep_for(std::chrono::microseconds(point.thenMicroseconds));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    while (readReports(60000)) {
    }
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the recording child ended on its own, status " << status;
    ASSERT_GE(stored, point.afterStored);

    if (!fs::exists(profile / "db")) {
        EXPECT_EQ(stored, 0u);  // killed before the first database was made
        return;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(profile / "db")) {
        const auto name = entry.path().filename().string();
        if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
        files.push_back(entry.path());
    }
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        Sqlite db(file);
        EXPECT_EQ(db.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << file;
    }

    if (stored == 0 && !fs::exists(profile / "db" / "playback_db_depth_marker")) return;
    Sqlite playback(profile / "db" / "playback_db_client");
    const auto records = depths(playback, "SELECT record FROM playback_client_record ORDER BY id");
    expectPrefix(records, "playback_client_record");
    // The killed insert may have committed before its report was written, never more than that one.
    EXPECT_GE(records.size(), stored);
    EXPECT_LE(records.size(), stored + 1u);
    // The two rows of a record are committed together or not at all.
    EXPECT_EQ(playback.column("SELECT count(*) FROM playback_client"),
              std::vector<std::string>{std::to_string(records.size())});
    EXPECT_EQ(playback.column("SELECT count(*) FROM playback_client c JOIN playback_client_record r "
                              "ON r.id = c.id"),
              std::vector<std::string>{std::to_string(records.size())});

    Sqlite markers(profile / "db" / "playback_db_depth_marker");
    const auto marked = depths(markers, "SELECT record FROM depth_marker ORDER BY id");
    expectPrefix(marked, "depth_marker");
    EXPECT_GE(marked.size(), stored);
    EXPECT_LE(marked.size(), records.size());

    if (HasFailure()) {
        std::ifstream in(childLog);
        for (std::string line; std::getline(in, line);)
            if (line.find("not stored") != std::string::npos) ADD_FAILURE() << "child: " << line;
    }
}

// Kills early (while the files are made), mid-stream, and past the first WAL checkpoints.
INSTANTIATE_TEST_SUITE_P(KillPoints, StoreCrash,
                         ::testing::Values(KillPoint{0, 0}, KillPoint{1, 0}, KillPoint{25, 700},
                                           KillPoint{200, 1900}, KillPoint{700, 300}, KillPoint{1500, 4300}));
