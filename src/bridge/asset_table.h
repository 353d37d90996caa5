#pragma once
// The UI's files, compiled into the program brotli-compressed and keyed by absolute path ("/index.html").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace farnook::bridge {

struct Asset {
    std::string body;      // decompressed bytes
    std::string mimeType;  // from the file name's extension
};

struct AssetEntry {
    std::string_view path;        // "/index.html", "/assets/index-abc.js"
    std::string_view compressed;  // brotli stream
    std::size_t size;             // decompressed size
};

// The table generated at build time (assets_data.cpp).
const std::vector<AssetEntry>& assetEntries();

// Looks a request path up ("/" reads as "/index.html"; a query string or fragment is ignored).
// Returns nothing for an unknown path or a path that tries to leave the table ("..").
std::optional<Asset> findAsset(std::string_view requestPath);

std::string mimeTypeFor(std::string_view path);

}  // namespace farnook::bridge
