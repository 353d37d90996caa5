#include "bridge/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>

namespace farnook::bridge {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Request paths may arrive percent-encoded; the table holds plain names.
bool percentDecode(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size()) return false;
        int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

}  // namespace

std::optional<Asset> findAsset(std::string_view requestPath) {
    requestPath = requestPath.substr(0, requestPath.find_first_of("?#"));
    std::string path;
    if (!percentDecode(requestPath, path)) return std::nullopt;
    if (path.empty() || path == "/") path = "/index.html";
    if (path.front() != '/') return std::nullopt;
    if (path.find("..") != std::string::npos || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos)
        return std::nullopt;

    const auto& entries = assetEntries();
    auto it = std::lower_bound(entries.begin(), entries.end(), path,
                               [](const AssetEntry& e, const std::string& p) { return e.path < p; });
    if (it == entries.end() || it->path != path) return std::nullopt;

    Asset asset;
    asset.body.resize(it->size);
    std::size_t decodedSize = it->size;
    uint8_t empty = 0;
    auto* out = it->size ? reinterpret_cast<uint8_t*>(asset.body.data()) : &empty;
    if (BrotliDecoderDecompress(it->compressed.size(),
                                reinterpret_cast<const uint8_t*>(it->compressed.data()), &decodedSize,
                                out) != BROTLI_DECODER_RESULT_SUCCESS ||
        decodedSize != it->size)
        return std::nullopt;
    asset.mimeType = mimeTypeFor(path);
    return asset;
}

std::string mimeTypeFor(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });

    static const std::pair<const char*, const char*> kTypes[] = {
        {"html", "text/html"},      {"htm", "text/html"},    {"js", "text/javascript"},
        {"mjs", "text/javascript"}, {"css", "text/css"},     {"json", "application/json"},
        {"png", "image/png"},       {"jpg", "image/jpeg"},   {"jpeg", "image/jpeg"},
        {"svg", "image/svg+xml"},   {"ico", "image/x-icon"}, {"woff", "font/woff"},
        {"woff2", "font/woff2"},    {"ttf", "font/ttf"},     {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},       {"ogg", "audio/ogg"},    {"txt", "text/plain"},
    };
    for (const auto& [e, type] : kTypes)
        if (ext == e) return type;
    return "application/octet-stream";
}

}  // namespace farnook::bridge
