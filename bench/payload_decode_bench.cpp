// Decodes wire payloads with the engine's codec (inflate, Base64, AES, both JSON parses) for about SECONDS
// seconds on one thread and prints the rate as one JSON line. bench/payload/run.sh compares it with the
// usual JavaScript way on the same payloads.
#include <openssl/evp.h>

#include <boost/json.hpp>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "feed/payload_codec.h"

namespace {

std::string fromBase64(const std::string& text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    std::size_t padding = text.size() >= 2 ? (text.end()[-1] == '=') + (text.end()[-2] == '=') : 0;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: farnook_payload_bench PAYLOAD_FILE PASSPHRASE [SECONDS]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<std::string> payloads;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) payloads.push_back(fromBase64(line));
    const double seconds = argc > 3 ? std::stod(argv[3]) : 3.0;
    farnook::feed::PayloadCodec codec(argv[2]);

    std::size_t decoded = 0, failed = 0;
    std::vector<unsigned char> nodeBlock(256 * 1024);
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < limit) {
        for (const auto& p : payloads) {
            boost::json::value first;
            if (codec.decode(p, first) != farnook::feed::CodecError::None || !first.is_string()) {
                ++failed;
                continue;
            }
            // The message is read and dropped: its nodes come from a block kept for the run, as a decoder
            // that hands on fields and not the tree would do, instead of one allocation each.
            boost::json::monotonic_resource nodes(nodeBlock.data(), nodeBlock.size());
            boost::json::value message = boost::json::parse(first.get_string(), &nodes);
            decoded += message.at("action") == "well_data";
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << boost::json::serialize(boost::json::object{{"decoder", "engine codec (C++)"},
                                                            {"messages", decoded},
                                                            {"failed", failed},
                                                            {"seconds", elapsed},
                                                            {"rate", decoded / elapsed}})
              << "\n";
    return failed ? 1 : 0;
}
