#include "feed/payload_codec.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <boost/json.hpp>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "common/json_text.h"

namespace farnook::feed {
namespace {

constexpr std::string_view kMagic = "Salted__";
constexpr std::size_t kSaltLength = 8;
constexpr std::size_t kBlock = 16;

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    bool keyed = false;  // the cipher is set: later messages only change key and IV
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Fetched once: OpenSSL 3 otherwise looks the algorithm up in its providers on every use.
const EVP_CIPHER* aes256Cbc() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}
const EVP_MD* md5() {
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}

// A message arrives every second or faster, each decoded on its worker's thread: the inflate stream, the
// cipher context and the intermediate buffers are kept per thread and reused.
struct Inflater {
    z_stream zs{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&zs);
    }
};
thread_local Inflater tInflater;
thread_local CipherCtx tDecryptCtx;

// Lets go of a kept buffer that a rare large message grew, when the message is done.
struct KeepSmall {
    std::string& buffer;
    ~KeepSmall() {
        if (buffer.capacity() > (1u << 20)) std::string().swap(buffer);
    }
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
    const EVP_CIPHER* cipher = aes256Cbc();
    const EVP_MD* digest = md5();
    return cipher && digest &&
           EVP_BytesToKey(cipher, digest, salt, reinterpret_cast<const unsigned char*>(passphrase.data()),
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
// Payloads arrive every second or faster: decode in one pass into a buffer sized once, whole quads of
// plain alphabet at a time, and anything else (padding, line breaks, faults) one character at a time.
bool base64Decode(std::string_view in, std::string& out) {
    out.resize(in.size() / 4 * 3 + 3);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t written = 0, pad = 0, at = 0;
    std::uint32_t quad = 0;
    int filled = 0;
    for (; at + 4 <= in.size(); at += 4) {
        const unsigned a = kBase64Values[src[at]], b = kBase64Values[src[at + 1]],
                       c = kBase64Values[src[at + 2]], d = kBase64Values[src[at + 3]];
        if ((a | b | c | d) >= 64) break;  // '=', a line break or a fault: the careful loop below
        const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        dst[written] = static_cast<unsigned char>(v >> 16);
        dst[written + 1] = static_cast<unsigned char>(v >> 8);
        dst[written + 2] = static_cast<unsigned char>(v);
        written += 3;
    }
    for (char ch : in.substr(at)) {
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

// What a JSON string's one-character escape stands for (0: not one), and which bytes stand for themselves.
constexpr std::array<char, 256> kEscaped = [] {
    std::array<char, 256> t{};
    for (const char* p = "\"\"\\\\//b\bf\fn\nr\rt\t"; *p; p += 2) t[static_cast<unsigned char>(p[0])] = p[1];
    return t;
}();
constexpr std::array<bool, 256> kPlainInString = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 256; ++c) t[c] = c != '"' && c != '\\';
    return t;
}();

constexpr bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first parse of a rig's message: a JSON string whose value is the message's JSON text. Its usual form
// (escapes of one character only) is unescaped here in one pass, as the general parser spends most of its
// time on a string with many escapes; false for anything else (a \u escape, another value, a fault), which
// the general parser then reads. The text is valid UTF-8 already.
bool parsePlainJsonString(std::string_view text, boost::json::value& out) {
    while (!text.empty() && isJsonSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isJsonSpace(text.back())) text.remove_suffix(1);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    const std::string_view body = text.substr(1, text.size() - 2);
    boost::json::string value;
    value.resize(body.size());
    char* dst = value.data();
    std::size_t written = 0;
    for (std::size_t i = 0; i < body.size();) {
#if defined(__SSE2__)
        // Sixteen bytes at a time up to the next quote, backslash or control character: stored whole (the
        // string has room, as escapes only shorten it), counted up to that byte.
        if (i + 16 <= body.size()) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body.data() + i));
            const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
            const __m128i quoteOrEscape =
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
            const unsigned special =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, quoteOrEscape)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + written), v);
            const unsigned plain = special ? static_cast<unsigned>(__builtin_ctz(special)) : 16u;
            written += plain;
            i += plain;
            if (plain == 16) continue;
        }
#endif
        const auto c = static_cast<unsigned char>(body[i]);
        if (kPlainInString[c]) {
            dst[written++] = static_cast<char>(c);
            ++i;
            continue;
        }
        // A quote or control character, an escape of the closing quote (the string is not closed), \u or a
        // fault: for the general parser.
        if (c != '\\' || i + 1 == body.size()) return false;
        const char e = kEscaped[static_cast<unsigned char>(body[i + 1])];
        if (!e) return false;
        dst[written++] = e;
        i += 2;
    }
    value.resize(written);
    out = std::move(value);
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

namespace {

// Inflates into `out` from its start, leaving its size as it is (at least `length`), so a buffer kept for
// the next message is never filled with zeros again.
CodecError inflateInto(std::string_view compressed, std::size_t limit, std::string& out,
                       std::size_t& length) {
    length = 0;
    Inflater& z = tInflater;
    if (!z.ready) {
        // 15 + 32: a zlib or a gzip header, detected automatically.
        if (inflateInit2(&z.zs, 15 + 32) != Z_OK) return CodecError::Inflate;
        z.ready = true;
    } else if (inflateReset(&z.zs) != Z_OK) {
        return CodecError::Inflate;
    }
    z_stream& zs = z.zs;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    // Straight into `out`, whole: with the output in one call zlib keeps no copy in its window. One byte past
    // the limit tells a stream that would pass it.
    const std::size_t cap = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    std::size_t size = std::min(cap, std::max<std::size_t>(4 * compressed.size(), 16384));
    CodecError result = CodecError::None;
    for (;;) {
        const std::size_t done = zs.total_out;
        if (done == size) {
            if (size == cap) {
                result = CodecError::TooLarge;
                break;
            }
            size = size > cap / 2 ? cap : size * 2;
        }
        if (out.size() < size) out.resize(size);  // written over, whatever it held
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        zs.avail_out =
            static_cast<uInt>(std::min<std::size_t>(size - done, std::numeric_limits<uInt>::max()));
        const int rc = ::inflate(&zs, Z_FINISH);
        if (rc == Z_STREAM_END) break;
        // Z_BUF_ERROR with room left: the input ended before the stream did.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || zs.avail_out != 0) {
            result = CodecError::Inflate;
            break;
        }
    }
    if (result == CodecError::None && zs.total_out > limit) result = CodecError::TooLarge;
    if (result == CodecError::None && zs.avail_in != 0) result = CodecError::Inflate;  // trailing bytes
    if (result == CodecError::None) length = zs.total_out;
    return result;
}

}  // namespace

CodecError inflate(std::string_view compressed, std::size_t limit, std::string& out) {
    std::size_t length = 0;
    const CodecError e = inflateInto(compressed, limit, out, length);
    out.resize(length);
    return e;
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
        // Eight ASCII bytes at a time: a message's text is nearly all ASCII.
        std::uint64_t word;
        while (i + 8 <= s.size() && (std::memcpy(&word, s.data() + i, 8), (word & 0x8080808080808080u) == 0))
            i += 8;
        if (i == s.size()) break;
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
    thread_local std::string raw;
    const KeepSmall keepRaw{raw};
    if (!base64Decode(base64, raw)) return plaintext.clear(), CodecError::Base64;
    if (raw.size() < kMagic.size() + kSaltLength + kBlock || raw.compare(0, kMagic.size(), kMagic) != 0 ||
        (raw.size() - kMagic.size() - kSaltLength) % kBlock != 0)
        return plaintext.clear(), CodecError::Header;
    const auto* salt = reinterpret_cast<const unsigned char*>(raw.data() + kMagic.size());
    const auto* cipher = salt + kSaltLength;
    const int cipherLength = static_cast<int>(raw.size() - kMagic.size() - kSaltLength);

    KeyIv k;
    CipherCtx& c = tDecryptCtx;
    if (!c.ctx || !deriveKey(passphrase_, salt, k)) return plaintext.clear(), CodecError::Decrypt;
    plaintext.resize(static_cast<std::size_t>(cipherLength) + kBlock);  // written over
    int n1 = 0, n2 = 0;
    auto* dst = reinterpret_cast<unsigned char*>(plaintext.data());
    const EVP_CIPHER* once = c.keyed ? nullptr : aes256Cbc();
    c.keyed = EVP_DecryptInit_ex(c.ctx, once, nullptr, k.key.data(), k.iv.data()) == 1;
    if (!c.keyed || EVP_DecryptUpdate(c.ctx, dst, &n1, cipher, cipherLength) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, dst + n1, &n2) != 1) {
        plaintext.clear();
        return CodecError::Decrypt;
    }
    plaintext.resize(static_cast<std::size_t>(n1 + n2));
    if (!isValidUtf8(plaintext)) {
        plaintext.clear();
        return CodecError::Utf8;
    }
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
    if (EVP_EncryptInit_ex(c.ctx, aes256Cbc(), nullptr, k.key.data(), k.iv.data()) != 1 ||
        EVP_EncryptUpdate(c.ctx, dst, &n1, reinterpret_cast<const unsigned char*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, dst + n1, &n2) != 1)
        throw std::runtime_error("encryption failed");
    raw.resize(head + static_cast<std::size_t>(n1 + n2));
    return base64Encode(raw);
}

CodecError PayloadCodec::decode(std::string_view payload, boost::json::value& out) const {
    out = nullptr;
    thread_local std::string inflated, plaintext;
    const KeepSmall keepInflated{inflated}, keepPlaintext{plaintext};
    std::size_t length = 0;
    if (auto e = inflateInto(payload, inflateLimit_, inflated, length); e != CodecError::None) return e;
    if (auto e = decrypt(std::string_view(inflated).substr(0, length), plaintext); e != CodecError::None)
        return e;
    if (parsePlainJsonString(plaintext, out)) return CodecError::None;
    boost::system::error_code ec;
    boost::json::value v = json_text::parse(plaintext, ec);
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
