/*
 * Checks the table of built-in page files against the build directory it was made from, and the
 * lookup that turns a request path into one of its entries. The first test compares both sides in
 * full, so a stale table fails here. The others pin the rules of the lookup: which spellings mean
 * the entry page, which paths are refused, and how a MIME type follows from the name.
 */
#include "bridge/asset_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using farnook::bridge::assetEntries;
using farnook::bridge::findAsset;
using farnook::bridge::mimeTypeFor;

TEST(AssetTable, EveryBuiltPageFileIsFoundByteIdentical) {
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(FARNOOK_UI_DIST)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // A file assets/a.js below the directory has the key "/assets/a.js"; generic_string gives
        // forward slashes on every platform.
        std::string key = "/" + fs::relative(entry.path(), FARNOOK_UI_DIST).generic_string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        auto asset = findAsset(key);
        ASSERT_TRUE(asset) << key;
        EXPECT_TRUE(asset->body == bytes.str()) << key << " differs after decompression";
        EXPECT_EQ(asset->mimeType, mimeTypeFor(key));
    }
    // The loop found each file in the table, so equal counts also rule out leftover entries.
    EXPECT_EQ(assetEntries().size(), files) << "the table and ui/dist disagree";
    // Strictly less, so a duplicate path fails too.
    for (std::size_t i = 1; i < assetEntries().size(); ++i)
        EXPECT_LT(assetEntries()[i - 1].path, assetEntries()[i].path) << "table not sorted";
}

TEST(AssetTable, RootQueryAndFragmentReadAsTheEntryPage) {
    auto index = findAsset("/index.html");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->mimeType, "text/html");
    // "%69" is "i", so escapes are decoded before the lookup.
    for (const char* path :
         {"/", "", "/?label=main&token=abc", "/index.html#top", "/index.html?x=1#y", "/%69ndex.html"}) {
        auto asset = findAsset(path);
        ASSERT_TRUE(asset) << path;
        EXPECT_EQ(asset->body, index->body) << path;
    }
}

TEST(AssetTable, RefusesUnknownPathsAndEscapes) {
    // "/assets/../index.html" would resolve to a real file and is still refused.
    for (const char* path : {"/missing.html", "index.html", "/../index.html", "/assets/../index.html",
                             "/%2e%2e/index.html", "/assets/..", "/..", "/assets", "/assets/", "/index.html%",
                             "/index.html%zz", "/index.html%00", "\\index.html"})
        EXPECT_FALSE(findAsset(path)) << path;
}

TEST(AssetTable, MimeTypesByExtension) {
    // "/a.JPG" shows that case is ignored, "/dir.js/file" that a dot in a directory name does not
    // count.
    const std::pair<const char*, const char*> cases[] = {
        {"/a.html", "text/html"},
        {"/a.js", "text/javascript"},
        {"/a.mjs", "text/javascript"},
        {"/a.css", "text/css"},
        {"/a.json", "application/json"},
        {"/a.png", "image/png"},
        {"/a.JPG", "image/jpeg"},
        {"/a.svg", "image/svg+xml"},
        {"/a.ico", "image/x-icon"},
        {"/f.woff", "font/woff"},
        {"/f.woff2", "font/woff2"},
        {"/f.ttf", "font/ttf"},
        {"/s.mp3", "audio/mpeg"},
        {"/s.wav", "audio/wav"},
        {"/s.ogg", "audio/ogg"},
        {"/r.txt", "text/plain"},
        {"/x.bin", "application/octet-stream"},
        {"/noext", "application/octet-stream"},
        {"/dir.js/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(mimeTypeFor(path), type) << path;
}
