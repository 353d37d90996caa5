// libFuzzer target for the feed's payload codec: whatever arrives on the wire must be decoded or dropped,
// never crash, hang or read out of bounds; and what the codec encodes it must decode to the same value.
#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/json_text.h"
#include "feed/payload_codec.h"

using farnook::feed::CodecError;
using farnook::feed::PayloadCodec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const PayloadCodec codec("fuzz-passphrase", 1u << 20);
    std::string_view input(reinterpret_cast<const char*>(data), size);

    boost::json::value decoded;
    codec.decode(input, decoded);
    std::string plaintext;
    codec.decrypt(input, plaintext);

    // The first parse reads any plaintext as the general JSON parser does (it has a faster path of its own).
    if (farnook::feed::isValidUtf8(input)) {
        boost::system::error_code parseError;
        const boost::json::value expected = farnook::json_text::parse(input, parseError);
        boost::json::value first;
        const CodecError e = codec.decode(codec.encodePlaintext(input), first);
        if (parseError ? e != CodecError::Json : (e != CodecError::None || first != expected)) std::abort();
    }

    // Round trip: any JSON text the fuzzer finds must come back as exactly the same text.
    boost::system::error_code ec;
    boost::json::value parsed = boost::json::parse(input, ec);
    if (!ec) {
        const std::string text = boost::json::serialize(parsed);
        boost::json::value back;
        if (codec.decode(codec.encode(text), back) != CodecError::None) std::abort();
        if (!back.is_string() || back.as_string() != text) std::abort();
    }
    return 0;
}
