// The feed payload codec against payloads made by the real openssl command and Python's zlib, and by
// crypto-js with Node's zlib (tools/lib/cryptojs-payload.mjs).
#include "feed/payload_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <boost/json.hpp>
#include <limits>

#include "common/js_number.h"
#include "common/json_text.h"
#include "feed_test_support.h"

using farnook::feed::CodecError;
using farnook::feed::PayloadCodec;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPass = "0f8e2c1a-6b3d-4e5f-9a7b-1c2d3e4f5a6b";  // demo value, UUID form

std::string asJsonString(const std::string& text) { return json::serialize(json::string(text)); }

// A zlib stream of `size` zero bytes, made without holding them all in memory.
std::string zeroBomb(std::size_t size) {
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 9), Z_OK);
    std::string zeros(1 << 20, '\0'), out;
    char buf[1 << 16];
    std::size_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t n = std::min(left, zeros.size());
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
        zs.avail_in = static_cast<uInt>(n);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buf);
            zs.avail_out = sizeof buf;
            deflate(&zs, flush);
            out.append(buf, sizeof buf - zs.avail_out);
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return out;
}

}  // namespace

TEST(PayloadCodec, DecodesWhatOpensslAndZlibMade) {
    const std::string envelope =
        R"({"action":"well_data","data":{"well_id":"W-7","measured_depth":"1234.5","rig_name":"Ørsted – 7 ✓"}})";
    struct Case {
        std::string plaintext;
        const char* compression;
        json::value expected;
    };
    const Case cases[] = {
        {asJsonString(envelope), "zlib", json::string(envelope)},
        {asJsonString(envelope), "gzip", json::string(envelope)},
        // A plaintext that is an object (not a JSON string) is still a valid first parse.
        {R"({"action":"wits_connected"})", "zlib", json::object{{"action", "wits_connected"}}},
        {asJsonString(std::string(100000, 'x')), "zlib", json::string(std::string(100000, 'x'))},
    };
    PayloadCodec codec(kPass);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.compression) + " " + c.plaintext.substr(0, 40));
        const std::string payload =
            feedtest::pythonCompress(feedtest::opensslEncrypt(c.plaintext, kPass), c.compression);
        json::value decoded;
        ASSERT_EQ(codec.decode(payload, decoded), CodecError::None);
        EXPECT_EQ(decoded, c.expected);
    }
}

TEST(PayloadCodec, CryptoJsPayloadsDecodeLikeOpensslOnes) {
    const fs::path tools = fs::path(FARNOOK_SOURCE_DIR) / "tools";
    if (!fs::exists(tools / "node_modules" / "crypto-js"))
        GTEST_SKIP() << "tools/ has no node_modules (npm ci)";
    const fs::path dir = feedtest::makeTempDir("farnook-cryptojs");
    feedtest::writeFile(dir / "pass", kPass);
    const std::string envelope =
        R"({"action":"well_data","data":{"well_id":"W-7","rig_name":"Ørsted – 7 ✓","gas":"C1/C2 ≈ 7.7"}})";
    // "wits_connected" is 16 bytes as a JSON string: the padding is a whole extra block.
    const std::string plaintexts[] = {asJsonString(envelope), asJsonString("wits_connected"),
                                      asJsonString(std::string(70000, 'z'))};
    PayloadCodec codec(kPass);
    for (const auto& plaintext : plaintexts) {
        SCOPED_TRACE(plaintext.substr(0, 40));
        const std::string fromCryptoJs = feedtest::run(
            "cd " + feedtest::quote(tools.string()) + " && node lib/cryptojs-payload.mjs --passphrase-file " +
                feedtest::quote((dir / "pass").string()) + " | base64 -d",
            plaintext);
        const std::string fromOpenssl =
            feedtest::pythonCompress(feedtest::opensslEncrypt(plaintext, kPass), "zlib");
        // The real openssl command reads what crypto-js wrote.
        EXPECT_EQ(feedtest::opensslDecrypt(feedtest::pythonDecompress(fromCryptoJs), kPass), plaintext);
        json::value a, b;
        ASSERT_EQ(codec.decode(fromCryptoJs, a), CodecError::None);
        ASSERT_EQ(codec.decode(fromOpenssl, b), CodecError::None);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, json::value(json::parse(plaintext)));
    }
    fs::remove_all(dir);
}

TEST(PayloadCodec, EncoderOutputOpensByOpensslAndZlib) {
    PayloadCodec codec(kPass);
    const std::string message = R"({"action":"annotation_added","data":{"_id":"c1","comment":"gas peak ↑"}})";
    const std::string payload = codec.encode(message);
    const std::string plaintext = feedtest::opensslDecrypt(feedtest::pythonDecompress(payload), kPass);
    EXPECT_EQ(plaintext, asJsonString(message));
    json::value decoded;
    ASSERT_EQ(codec.decode(payload, decoded), CodecError::None);
    EXPECT_EQ(decoded, json::string(message));
}

TEST(PayloadCodec, CorruptPayloadsAreDroppedWithAnError) {
    PayloadCodec codec(kPass);
    const std::string good = feedtest::opensslEncrypt(asJsonString(R"({"action":"x"})"), kPass);
    std::string flippedLastByte = feedtest::run("base64 -d", good);
    flippedLastByte.back() ^= 0x5a;
    const std::string zlibGood = feedtest::pythonCompress(good, "zlib");

    struct Case {
        const char* name;
        std::string payload;
        CodecError expected;  // None: any error will do (a wrong key decrypts to chance bytes)
    };
    const Case cases[] = {
        {"empty payload", "", CodecError::Inflate},
        {"not compressed", good, CodecError::Inflate},
        {"truncated stream", zlibGood.substr(0, zlibGood.size() / 2), CodecError::Inflate},
        {"trailing bytes after the stream", zlibGood + "junk", CodecError::Inflate},
        {"not Base64", feedtest::pythonCompress("@@@!not base64!@@@", "zlib"), CodecError::Base64},
        {"Base64 of the wrong length", feedtest::pythonCompress("QUJDR", "zlib"), CodecError::Base64},
        {"too short for the header", feedtest::pythonCompress("QUJD", "zlib"), CodecError::Header},
        {"no salted header",
         feedtest::pythonCompress(feedtest::run("base64 -w0", std::string(48, 'A')), "zlib"),
         CodecError::Header},
        {"header without a whole block",
         feedtest::pythonCompress(feedtest::run("base64 -w0", "Salted__12345678abc"), "zlib"),
         CodecError::Header},
        {"bad padding", feedtest::pythonCompress(feedtest::run("base64 -w0", flippedLastByte), "zlib"),
         CodecError::Decrypt},
        {"wrong passphrase",
         feedtest::pythonCompress(feedtest::opensslEncrypt(asJsonString("{}"), "not-the-passphrase"), "zlib"),
         CodecError::None},
        {"invalid UTF-8",
         feedtest::pythonCompress(feedtest::opensslEncrypt("\"\xff\xfe\xc3\"", kPass), "zlib"),
         CodecError::Utf8},
        {"overlong UTF-8", feedtest::pythonCompress(feedtest::opensslEncrypt("\"\xc0\xaf\"", kPass), "zlib"),
         CodecError::Utf8},
        {"invalid JSON", feedtest::pythonCompress(feedtest::opensslEncrypt("{\"action\":", kPass), "zlib"),
         CodecError::Json},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json::value decoded = "unchanged";
        const CodecError e = codec.decode(c.payload, decoded);
        if (c.expected == CodecError::None)
            EXPECT_NE(e, CodecError::None);
        else
            EXPECT_EQ(e, c.expected) << farnook::feed::describe(e);
        EXPECT_TRUE(decoded.is_null());
    }
}

TEST(PayloadCodec, InflationStopsAtTheLimit) {
    const std::string bomb = zeroBomb(std::size_t{1} << 30);  // 1 GiB of zeros, a few MiB compressed
    ASSERT_LT(bomb.size(), std::size_t{8} << 20);
    std::string out;
    EXPECT_EQ(farnook::feed::inflate(bomb, farnook::feed::kDefaultInflateLimit, out), CodecError::TooLarge);
    EXPECT_TRUE(out.empty());
    json::value decoded;
    EXPECT_EQ(PayloadCodec(kPass).decode(bomb, decoded), CodecError::TooLarge);

    // The limit is configurable: the same real payload passes one limit and is dropped under a smaller one.
    const std::string payload = PayloadCodec(kPass).encode(std::string(3000, 'y'));
    EXPECT_EQ(PayloadCodec(kPass, 64 * 1024).decode(payload, decoded), CodecError::None);
    EXPECT_EQ(PayloadCodec(kPass, 1024).decode(payload, decoded), CodecError::TooLarge);
    EXPECT_EQ(farnook::feed::inflate(farnook::feed::deflate("exact"), 5, out), CodecError::None);
    EXPECT_EQ(out, "exact");
}

TEST(PayloadCodec, JavaScriptStringOfTheFirstParse) {
    EXPECT_EQ(farnook::js::toString(json::string("{\"a\":1}")), "{\"a\":1}");
    EXPECT_EQ(farnook::js::toString(json::object{{"action", "well_data"}}), "[object Object]");
    EXPECT_EQ(farnook::js::toString(json::array{1, "b", nullptr}), "1,b,");
    for (const auto& falsy : {json::value(nullptr), json::value(false), json::value(0), json::value("")})
        EXPECT_TRUE(farnook::feed::isFalsy(falsy)) << json::serialize(falsy);
    EXPECT_FALSE(farnook::feed::isFalsy(json::value("0")));
}

// The first parse reads the usual plaintext (a JSON string with one-character escapes) on a path of its
// own; every plaintext must still read exactly as the general reader of outside JSON reads it, or be dropped
// as it is.
TEST(PayloadCodec, FirstParseReadsEveryPlaintextAsTheJsonParserDoes) {
    const PayloadCodec codec(kPass);
    const std::vector<std::string> plaintexts = {
        R"("{\"action\":\"well_data\",\"data\":{\"well_id\":\"W1\",\"comment\":\"a\\nb\"}}")",
        R"(  "escapes \" \\ \/ \b \f \n \r \t end"  )",
        "\"\"",
        "\"caf\xc3\xa9 \xe2\x82\xac\"",  // UTF-8 as it is
        R"("\u00e9 and \ud83d\ude00")",  // \u escapes, a surrogate pair
        R"("\ud83d alone")",             // a lone surrogate
        R"("\x")",                       // an unknown escape
        R"("unclosed\")",                // the last quote escaped
        R"("a" "b")",                    // two values
        R"("a"x)",                       // trailing text
        "\"tab\tinside\"",               // a raw control character
        "\"a\"\n",
        R"({"action":"well_data"})",
        "[1,\"b\"]",
        "12.5",
        "\"",
        // Longer than the sixteen bytes read at a time: escapes, a quote, a control character, UTF-8 and an
        // escaped closing quote beyond the first sixteen.
        R"("0123456789abcdef0123456789\"abcdef\\0123456789abcdef\n0123456789abcdef")",
        R"("0123456789abcdefghij" "klmnopqrstuvwxyz")",
        "\"0123456789abcdefghij\x01klmnopqrstuvwxyz\"",
        "\"0123456789abcdef\xc3\xa9\xe2\x82\xac"
        "0123456789abcdef\xf0\x9f\x98\x80\"",
        R"("0123456789abcdefghijklmnopqrstu\")",
    };
    for (const auto& text : plaintexts) {
        SCOPED_TRACE(text);
        boost::system::error_code ec;
        const json::value expected = farnook::json_text::parse(text, ec);
        json::value decoded;
        const CodecError e = codec.decode(codec.encodePlaintext(text), decoded);
        if (ec) {
            EXPECT_EQ(e, CodecError::Json);
            EXPECT_TRUE(decoded.is_null());
        } else {
            EXPECT_EQ(e, CodecError::None);
            EXPECT_EQ(decoded, expected);
        }
    }
}

// Numbers past the double range read as JSON.parse reads them (Node: JSON.parse("0e999") is 0), so a
// message never holds a NaN that would serialize to text no JSON reader accepts.
TEST(PayloadCodec, NumbersPastTheDoubleRangeReadAsJavaScriptReadsThem) {
    const PayloadCodec codec(kPass);
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0e999", 0.0},
        {"-0E400", 0.0},
        {"0.000e+309", 0.0},
        {"1e-999", 0.0},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1.8e308", -std::numeric_limits<double>::infinity()},
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::string(R"({"data":[{"v":)") + c.text + "}]}";
        json::value decoded;
        ASSERT_EQ(codec.decode(codec.encodePlaintext(text), decoded), CodecError::None);
        EXPECT_EQ(decoded.at("data").at(0).at("v").to_number<double>(), c.value);
    }
}
