/*
 * Gives the feed tests temporary folders, file access, shell commands and an inbox that can be
 * shared between threads. The openssl and Python helpers all go through run(), which passes data
 * by files in a folder of its own, so binary bytes never meet the shell; only the command line
 * needs quote(). The codec under test can thus be set against independent tools. PageInbox is
 * filled with push() from worker threads while the test waits in waitFor() or copies with
 * snapshot(), all under one mutex.
 */
#pragma once
// Helpers for the feed tests: temporary folders and running real command-line tools (openssl, python3).
#include <gtest/gtest.h>

#include <boost/json/value.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace feedtest {

namespace fs = std::filesystem;

inline fs::path makeTempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards. The caller
    // has to remove the folder.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

inline void writeFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

inline std::string readFile(const fs::path& path) {
    // A missing file reads as an empty string and not as an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so each one closes the text, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `command` with `input` on its stdin; returns its stdout. Fails the test on a non-zero exit.
inline std::string run(const std::string& command, const std::string& input = {}) {
    const fs::path dir = makeTempDir("farnook-cmd");
    writeFile(dir / "in", input);
    // The parentheses make the redirections cover the whole command, also one such as `cd x &&
    // node y`.
    const std::string full =
        "(" + command + ") < " + quote((dir / "in").string()) + " > " + quote((dir / "out").string());
    const int rc = std::system(full.c_str());
    std::string out = readFile(dir / "out");
    fs::remove_all(dir);
    // Not fatal: the test is marked as failed, but the caller still gets the output there was.
    EXPECT_EQ(rc, 0) << command;
    return out;
}

inline std::string opensslEncrypt(const std::string& plaintext, const std::string& passphrase) {
    // `-a -A` gives base64 on a single line. The discarded stderr would carry openssl's warning
    // about this old way of deriving the key.
    return run(
        "openssl enc -aes-256-cbc -md md5 -salt -a -A -pass " + quote("pass:" + passphrase) + " 2>/dev/null",
        plaintext);
}

inline std::string opensslDecrypt(const std::string& base64, const std::string& passphrase) {
    return run(
        "openssl enc -d -aes-256-cbc -md md5 -a -A -pass " + quote("pass:" + passphrase) + " 2>/dev/null",
        base64);
}

// Python's zlib (format "zlib") or gzip ("gzip") module.
inline std::string pythonCompress(const std::string& data, const std::string& format) {
    // Any format other than "gzip" means zlib.
    const std::string call = format == "gzip" ? "gzip.compress(d)" : "zlib.compress(d)";
    return run(
        "python3 -c " +
            quote("import sys,zlib,gzip; d=sys.stdin.buffer.read(); sys.stdout.buffer.write(" + call + ")"),
        data);
}

inline std::string pythonDecompress(const std::string& data) {
    return run(
        "python3 -c " +
            quote("import sys,zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))"),
        data);
}

// What a worker sent its page, collected from any thread.
struct PageInbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<boost::json::value> items;

    void push(boost::json::value v) {
        std::lock_guard lock(mutex);
        items.push_back(std::move(v));
        changed.notify_all();
    }
    // Waits (with a generous guard, not a timing assertion) until `pred` holds for an item from `from` on.
    std::optional<boost::json::value> waitFor(const std::function<bool(const boost::json::value&)>& pred,
                                              std::size_t from = 0,
                                              std::chrono::seconds guard = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex);
        std::optional<boost::json::value> found;
        // Items that came before the call count too. `pred` runs with the mutex held, so it must
        // not call the inbox itself; when the time runs out the result is empty.
        changed.wait_for(lock, guard, [&] {
            for (std::size_t i = from; i < items.size(); ++i)
                if (pred(items[i])) {
                    found = items[i];
                    return true;
                }
            return false;
        });
        return found;
    }
    // A copy, so the caller can go through it while more items arrive; its size serves as `from`
    // for a later wait.
    std::vector<boost::json::value> snapshot() {
        std::lock_guard lock(mutex);
        return items;
    }
};

}  // namespace feedtest
