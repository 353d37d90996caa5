#include "common/base64.h"

#include <openssl/evp.h>

#include <limits>

namespace farnook::common {

std::string base64Encode(std::string_view bytes) {
    // EVP_EncodeBlock takes an int length; larger inputs go through in pieces of whole triples.
    constexpr std::size_t kPiece = (std::numeric_limits<int>::max() / 4) / 3 * 3;
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    std::size_t written = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const auto piece = bytes.substr(at, kPiece);
        written += static_cast<std::size_t>(EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(out.data() + written),
            reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size())));
    }
    out.resize(written);
    return out;
}

}  // namespace farnook::common
