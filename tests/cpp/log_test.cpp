#include "common/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TEST(Log, LinesReachTheFileWithTimeLevelAndOrigin) {
    std::string pattern = (fs::temp_directory_path() / "farnook-log-XXXXXX").string();
    fs::path dir = fs::path(mkdtemp(pattern.data())) / "logs";
    farnook::log::openFile(dir);

    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                farnook::log::log("writer" + std::to_string(t), "line " + std::to_string(i));
        });
    for (auto& w : writers) w.join();
    farnook::log::info("clear_data_worker", "Data cleared successfully!");
    farnook::log::write(farnook::log::parseLevel("warn"), "page", "careful");

    std::ifstream in(dir / "farnook.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 202u) << "lines lost or torn between threads";
    const std::regex shape(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (log|info|warning|error) +\[[^\]]+\] - .*$)");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, shape)) << line;
    EXPECT_NE(lines[200].find("info    [clear_data_worker] - Data cleared successfully!"), std::string::npos);
    EXPECT_NE(lines[201].find("warning [page] - careful"), std::string::npos);
}

TEST(Log, LevelNamesFromThePagesConsole) {
    using farnook::log::Level;
    using farnook::log::parseLevel;
    EXPECT_EQ(parseLevel("log"), Level::Log);
    EXPECT_EQ(parseLevel("info"), Level::Info);
    EXPECT_EQ(parseLevel("warning"), Level::Warning);
    EXPECT_EQ(parseLevel("warn"), Level::Warning);
    EXPECT_EQ(parseLevel("error"), Level::Error);
    EXPECT_EQ(parseLevel("debug"), Level::Log);
}

// Lines per record stay out of the log unless asked for; one line a minute carries their counts.
TEST(Log, PerRecordLinesGiveWayToOneLineAMinute) {
    if (farnook::log::debugEnabled()) GTEST_SKIP() << "FARNOOK_LOG_DEBUG=1 is set";
    std::string pattern = (fs::temp_directory_path() / "farnook-log-XXXXXX").string();
    fs::path dir = fs::path(mkdtemp(pattern.data())) / "logs";
    farnook::log::openFile(dir);

    auto now = std::chrono::steady_clock::time_point{};
    farnook::log::MinuteCounts counts("TIMESTORE", "records stored", [&] { return now; });
    struct Step {
        int seconds;  // from the start
        bool failed;
    };
    const Step steps[] = {{0, false},  {1, false}, {59, false},  // one minute: 3 records
                          {61, false}, {62, true},               // the next: 2, one failed
                          {300, false}};                         // after a quiet spell
    for (const auto& s : steps) {
        now = std::chrono::steady_clock::time_point{} + std::chrono::seconds(s.seconds);
        farnook::log::debug("TIMESTORE", "TIMESTORE received data");
        counts.add(s.failed);
    }

    std::ifstream in(dir / "farnook.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(23));
    EXPECT_EQ(lines,
              (std::vector<std::string>{" info    [TIMESTORE] - 3 records stored in 61 s",
                                        " info    [TIMESTORE] - 2 records stored in 239 s, 1 failed"}));
}
