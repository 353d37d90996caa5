// The layers of src/ read top-down: the runtime (common, bus, workers, host, bridge) includes no feature and
// not main/, and no feature includes main/. Checked on the source tree, so an include against the grain fails
// here rather than in review.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What each runtime folder may include; every other folder but main/ is a feature.
const std::map<std::string, std::set<std::string>> kRuntime = {
    {"common", {"common"}},
    {"bus", {"common", "bus"}},
    {"workers", {"common", "bus", "workers"}},
    {"host", {"common", "bus", "workers", "host", "bridge"}},
    {"bridge", {"common", "bus", "workers", "host", "bridge"}},
};

bool mayInclude(const std::string& from, const std::string& to) {
    if (from == "main") return true;
    if (auto layer = kRuntime.find(from); layer != kRuntime.end()) return layer->second.contains(to);
    return to != "main";
}

// "host/host_services.cpp includes main/options.h" for each include against the grain under `src`.
std::vector<std::string> includesAgainstTheGrain(const fs::path& src, std::size_t* filesRead = nullptr) {
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(src))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    // Project headers are named from src/; a first part that is no folder there (<boost/...>) is not ours.
    static const std::regex include(R"(^\s*#\s*include\s*["<]([A-Za-z0-9_]+)/([^">]+)[">])");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".hpp"))
            continue;
        if (filesRead) ++*filesRead;
        const fs::path relative = fs::relative(entry.path(), src);
        const std::string from = relative.begin()->string();
        std::ifstream in(entry.path());
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, include) && folders.contains(m[1]) && !mayInclude(from, m[1]))
                found.push_back(relative.generic_string() + " includes " + m[1].str() + "/" + m[2].str());
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct TempTree {
    fs::path root = fs::temp_directory_path() / ("farnook-layers-" + std::to_string(std::random_device{}()));
    ~TempTree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void write(const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    }
};

}  // namespace

TEST(Layers, TheSourceTreeIncludesOnlyDownwards) {
    std::size_t filesRead = 0;
    const auto found = includesAgainstTheGrain(fs::path(FARNOOK_SOURCE_DIR) / "src", &filesRead);
    EXPECT_GT(filesRead, 50u) << "the check read too few files to mean anything";
    for (const auto& line : found) ADD_FAILURE() << line;
}

TEST(Layers, TheCheckCatchesWhatGoesAgainstTheGrain) {
    struct Case {
        const char* file;
        const char* text;
        bool against;
    };
    const Case cases[] = {
        {"workers/runtime.cpp", "#include \"feed/feed_worker.h\"\n", true},
        {"workers/worker.h", "#include \"bridge/bridge.h\"\n", true},
        {"bridge/bridge.cpp", "#include \"store/recorder.h\"\n", true},
        {"host/gtk/gtk_windows.cpp", "#include \"main/options.h\"\n", true},
        {"host/host_services.cpp", "  #  include <main/options.h>\n", true},
        {"common/log.cpp", "#include \"bus/bus_hub.h\"\n", true},
        {"store/recorder.cpp", "#include \"main/options.h\"\n", true},
        {"newfeature/thing.cpp", "#include \"main/options.h\"\n", true},
        {"bridge/columns.cpp", "#include \"newfeature/thing.h\"\n", true},
        {"store/recorder.h", "#include \"workers/worker.h\"\n", false},
        {"host/browser/browser_windows.cpp", "#include \"bridge/asset_table.h\"\n", false},
        {"bridge/bridge.h", "#include \"host/windows.h\"\n#include <boost/json/value.hpp>\n", false},
        {"workers/worker.cpp", "// #include \"feed/feed_worker.h\" is what main/ does\n", false},
        {"main/features.cpp", "#include \"feed/feed_worker.h\"\n#include \"store/recorder.h\"\n", false},
        {"bus/bus_hub.h", "#include \"common/log.h\"\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        TempTree tree;
        for (const char* folder : {"common", "bus", "workers", "host", "bridge", "main", "feed", "store"})
            fs::create_directories(tree.root / folder);
        tree.write(c.file, c.text);
        tree.write("newfeature/thing.h", "#pragma once\n");
        EXPECT_EQ(includesAgainstTheGrain(tree.root).size(), c.against ? 1u : 0u);
    }
}
