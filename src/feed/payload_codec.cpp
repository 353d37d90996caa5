#include "feed/payload_codec.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <array>
#include <boost/json.hpp>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace farnook::feed {
namespace {

constexpr std::string_view kMagic = "Salted__";
constexpr std::size_t kSaltLength = 8;
constexpr std::size_t kBlock = 16;

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Key (32 bytes) and IV (16 bytes) as `openssl enc -md md5` derives them.
struct KeyIv {
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 16> iv{};
    ~KeyIv() {
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(iv.data(), iv.size());
    }
};

bool deriveKey(const std::string& passphrase, const unsigned char* salt, KeyIv& out) {
    return EVP_BytesToKey(EVP_aes_256_cbc(), EVP_md5(), salt,
                          reinterpret_cast<const unsigned char*>(passphrase.data()),
                          static_cast<int>(passphrase.size()), 1, out.key.data(), out.iv.data()) == 32;
}

// Base64 alphabet values; 64 marks '=', 255 anything else.
constexpr std::array<unsigned char, 256> kBase64Values = [] {
    std::array<unsigned char, 256> t{};
    t.fill(255);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
    t['='] = 64;
    return t;
}();

// Strict Base64 (line breaks allowed, as `openssl enc -a` wraps lines); false on any other character.
// Payloads arrive every second or faster: decode in one pass into a buffer sized once.
bool base64Decode(std::string_view in, std::string& out) {
    out.resize(in.size() / 4 * 3 + 3);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    std::size_t written = 0, pad = 0;
    std::uint32_t quad = 0;
    int filled = 0;
    for (char ch : in) {
        const unsigned char v = kBase64Values[static_cast<unsigned char>(ch)];
        if (v == 255) {
            if (ch == '\n' || ch == '\r') continue;
            return false;
        }
        if (v == 64) {  // '=' only at the end, at most two, in the last quad's last places
            ++pad;
            if (pad > 2 || filled < 2) return false;
            quad <<= 6;
        } else {
            if (pad) return false;
            quad = (quad << 6) | v;
        }
        if (++filled == 4) {
            dst[written++] = static_cast<unsigned char>(quad >> 16);
            dst[written++] = static_cast<unsigned char>(quad >> 8);
            dst[written++] = static_cast<unsigned char>(quad);
            quad = 0;
            filled = 0;
        }
    }
    if (filled != 0 || written == 0) return false;
    out.resize(written - pad);
    return true;
}

std::string base64Encode(std::string_view in) {
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

const char* describe(CodecError error) {
    switch (error) {
        case CodecError::None:
            return "ok";
        case CodecError::Inflate:
            return "not valid compressed data";
        case CodecError::TooLarge:
            return "inflates past the size limit";
        case CodecError::Base64:
            return "not valid Base64";
        case CodecError::Header:
            return "not in the salted format";
        case CodecError::Decrypt:
            return "cannot be decrypted with the feed passphrase";
        case CodecError::Utf8:
            return "not valid UTF-8";
        case CodecError::Json:
            return "not valid JSON";
    }
    return "unknown";
}

CodecError inflate(std::string_view compressed, std::size_t limit, std::string& out) {
    out.clear();
    z_stream zs{};
    // 15 + 32: a zlib or a gzip header, detected automatically.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return CodecError::Inflate;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    std::array<char, 16384> chunk;
    int rc = Z_OK;
    CodecError result = CodecError::None;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = static_cast<uInt>(chunk.size());
        rc = ::inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {  // includes Z_BUF_ERROR: input ended before the stream did
            result = CodecError::Inflate;
            break;
        }
        const std::size_t produced = chunk.size() - zs.avail_out;
        if (out.size() + produced > limit) {
            result = CodecError::TooLarge;
            break;
        }
        out.append(chunk.data(), produced);
    }
    if (result == CodecError::None && zs.avail_in != 0) result = CodecError::Inflate;  // trailing bytes
    inflateEnd(&zs);
    if (result != CodecError::None) out.clear();
    return result;
}

std::string deflate(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compression failed");
    out.resize(size);
    return out;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            n = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            n = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;  // truncated sequence
        for (std::size_t k = 1; k <= n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10ffff ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += n + 1;
    }
    return true;
}

PayloadCodec::PayloadCodec(std::string passphrase, std::size_t inflateLimit)
    : passphrase_(std::move(passphrase)), inflateLimit_(inflateLimit) {}

PayloadCodec::~PayloadCodec() { OPENSSL_cleanse(passphrase_.data(), passphrase_.size()); }

CodecError PayloadCodec::decrypt(std::string_view base64, std::string& plaintext) const {
    plaintext.clear();
    std::string raw;
    if (!base64Decode(base64, raw)) return CodecError::Base64;
    if (raw.size() < kMagic.size() + kSaltLength + kBlock || raw.compare(0, kMagic.size(), kMagic) != 0 ||
        (raw.size() - kMagic.size() - kSaltLength) % kBlock != 0)
        return CodecError::Header;
    const auto* salt = reinterpret_cast<const unsigned char*>(raw.data() + kMagic.size());
    const auto* cipher = salt + kSaltLength;
    const int cipherLength = static_cast<int>(raw.size() - kMagic.size() - kSaltLength);

    KeyIv k;
    CipherCtx c;
    if (!c.ctx || !deriveKey(passphrase_, salt, k)) return CodecError::Decrypt;
    std::string out(static_cast<std::size_t>(cipherLength) + kBlock, '\0');
    int n1 = 0, n2 = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_DecryptInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, k.key.data(), k.iv.data()) != 1 ||
        EVP_DecryptUpdate(c.ctx, dst, &n1, cipher, cipherLength) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, dst + n1, &n2) != 1)
        return CodecError::Decrypt;
    out.resize(static_cast<std::size_t>(n1 + n2));
    if (!isValidUtf8(out)) return CodecError::Utf8;
    plaintext = std::move(out);
    return CodecError::None;
}

std::string PayloadCodec::encrypt(std::string_view plaintext) const {
    std::array<unsigned char, kSaltLength> salt;
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random salt");
    KeyIv k;
    CipherCtx c;
    if (!c.ctx || !deriveKey(passphrase_, salt.data(), k)) throw std::runtime_error("key derivation failed");
    std::string raw(kMagic);
    raw.append(reinterpret_cast<const char*>(salt.data()), salt.size());
    const std::size_t head = raw.size();
    raw.resize(head + plaintext.size() + kBlock);
    int n1 = 0, n2 = 0;
    auto* dst = reinterpret_cast<unsigned char*>(raw.data() + head);
    if (EVP_EncryptInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, k.key.data(), k.iv.data()) != 1 ||
        EVP_EncryptUpdate(c.ctx, dst, &n1, reinterpret_cast<const unsigned char*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, dst + n1, &n2) != 1)
        throw std::runtime_error("encryption failed");
    raw.resize(head + static_cast<std::size_t>(n1 + n2));
    return base64Encode(raw);
}

CodecError PayloadCodec::decode(std::string_view payload, boost::json::value& out) const {
    out = nullptr;
    std::string inflated;
    if (auto e = inflate(payload, inflateLimit_, inflated); e != CodecError::None) return e;
    std::string plaintext;
    if (auto e = decrypt(inflated, plaintext); e != CodecError::None) return e;
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(plaintext, ec);
    if (ec) return CodecError::Json;
    out = std::move(v);
    return CodecError::None;
}

std::string PayloadCodec::encode(std::string_view messageText) const {
    return encodePlaintext(boost::json::serialize(boost::json::string(messageText)));
}

std::string PayloadCodec::encodePlaintext(std::string_view plaintext) const {
    return deflate(encrypt(plaintext));
}

std::string jsString(const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::string:
            return std::string(v.get_string());
        case boost::json::kind::object:
            return "[object Object]";
        case boost::json::kind::array: {
            std::string text;
            bool first = true;
            for (const auto& e : v.get_array()) {
                if (!first) text += ',';
                first = false;
                if (!e.is_null()) text += jsString(e);
            }
            return text;
        }
        default:
            return boost::json::serialize(v);
    }
}

bool isFalsy(const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::null:
            return true;
        case boost::json::kind::bool_:
            return !v.get_bool();
        case boost::json::kind::int64:
            return v.get_int64() == 0;
        case boost::json::kind::uint64:
            return v.get_uint64() == 0;
        case boost::json::kind::double_:
            return v.get_double() == 0;
        case boost::json::kind::string:
            return v.get_string().empty();
        default:
            return false;
    }
}

}  // namespace farnook::feed
