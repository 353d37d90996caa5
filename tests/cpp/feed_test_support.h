#pragma once
// Helpers for the feed tests: temporary folders and running real command-line tools (openssl, python3).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace feedtest {

namespace fs = std::filesystem;

inline fs::path makeTempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

inline void writeFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `command` with `input` on its stdin; returns its stdout. Fails the test on a non-zero exit.
inline std::string run(const std::string& command, const std::string& input = {}) {
    const fs::path dir = makeTempDir("farnook-cmd");
    writeFile(dir / "in", input);
    const std::string full =
        "(" + command + ") < " + quote((dir / "in").string()) + " > " + quote((dir / "out").string());
    const int rc = std::system(full.c_str());
    std::string out = readFile(dir / "out");
    fs::remove_all(dir);
    EXPECT_EQ(rc, 0) << command;
    return out;
}

inline std::string opensslEncrypt(const std::string& plaintext, const std::string& passphrase) {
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

}  // namespace feedtest
