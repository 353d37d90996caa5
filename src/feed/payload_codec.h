#pragma once
// The feed's payload format: zlib (or gzip) compressed text in OpenSSL's salted format ("Salted__", 8-byte
// salt, AES-256-CBC ciphertext, all Base64), key and IV from the passphrase by EVP_BytesToKey (MD5, one
// round). The plaintext is a JSON string whose value is the message's JSON text.
#include <boost/json/value.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace farnook::feed {

inline constexpr std::size_t kDefaultInflateLimit = 8u * 1024u * 1024u;

enum class CodecError {
    None,
    Inflate,   // not zlib/gzip data, truncated or corrupt
    TooLarge,  // would inflate past the limit
    Base64,
    Header,   // no "Salted__" header, or no whole cipher block after it
    Decrypt,  // bad padding: wrong passphrase or corrupt ciphertext
    Utf8,
    Json,
};

const char* describe(CodecError error);

// Inflates zlib or gzip data, stopping (TooLarge) as soon as the output would pass `limit` bytes.
CodecError inflate(std::string_view compressed, std::size_t limit, std::string& out);
std::string deflate(std::string_view data);

bool isValidUtf8(std::string_view text);

class PayloadCodec {
public:
    explicit PayloadCodec(std::string passphrase, std::size_t inflateLimit = kDefaultInflateLimit);
    ~PayloadCodec();
    PayloadCodec(const PayloadCodec&) = delete;
    PayloadCodec& operator=(const PayloadCodec&) = delete;

    // Base64 salted text -> UTF-8 plaintext.
    CodecError decrypt(std::string_view base64, std::string& plaintext) const;
    std::string encrypt(std::string_view plaintext) const;

    // Wire payload -> the value of its first JSON parse (for a rig's message, a string holding the
    // message's JSON text). Never throws.
    CodecError decode(std::string_view payload, boost::json::value& out) const;
    // The message's JSON text -> wire payload, as a rig sends it.
    std::string encode(std::string_view messageText) const;
    // Any plaintext -> wire payload (tests use it for plaintexts a rig would not send).
    std::string encodePlaintext(std::string_view plaintext) const;

    std::size_t inflateLimit() const { return inflateLimit_; }

private:
    std::string passphrase_;
    std::size_t inflateLimit_;
};

// JavaScript's falsy values among JSON values: null, false, 0, "".
bool isFalsy(const boost::json::value& v);

}  // namespace farnook::feed
