// The feed worker's own message path, for about SECONDS seconds on one thread: each wire payload goes through
// FeedWorker::receive (inflate, Base64, AES, the first JSON parse, the message's text) to the worker's page
// sink, which makes the frame the bridge sends the page (Bridge::eventFrame, as Bridge::sendEvent does).
// The page parses that text itself (JSON.parse in the web engine); bench/payload/run.sh times that part
// in Node beside the usual JavaScript way of doing all of it, on the same payloads. Prints one JSON line.
#include <openssl/evp.h>

#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "feed/feed_worker.h"
#include "feed/payload_codec.h"

namespace {

namespace json = boost::json;
using namespace farnook;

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

// The worker runtime's side, without its thread hop: what reaches the page becomes its frame text.
struct FrameSink final : workers::WorkerContext {
    boost::asio::io_context ioc;
    std::filesystem::path none;
    std::size_t frames = 0, textFrames = 0, bytes = 0;

    boost::asio::io_context& io() override { return ioc; }
    void postToPage(json::value data) override {
        const bool text = data.is_string();
        std::string frame = bridge::Bridge::eventFrame(
            "worker.message", json::object{{"worker", 1}, {"data", std::move(data)}});
        ++frames;
        textFrames += text;
        bytes += frame.size();
    }
    void reportError(const std::string&) override {}
    bus::MemberId openEndpoint(const std::string&, std::function<void(const json::value&)>) override {
        return 1;
    }
    void postOnBus(bus::MemberId, const std::string&, json::value) override {}
    void close() override {}
    const std::filesystem::path& profile() const override { return none; }
    const std::filesystem::path& feedConfig() const override { return none; }
};

// Accepts the subscription and publications of a connected feed and sends nothing.
struct QuietTransport final : feed::Transport {
    void start(Events) override {}
    bool isConnected() const override { return true; }
    void subscribe(const std::string&) override {}
    void publish(const std::string&, const std::string&, bool) override {}
};

struct NoComments final : feed::CommentTable {
    bool insert(const json::object&) override { return true; }
    bool remove(const std::string&) override { return true; }
};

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

    settings::FeedSettings settings;
    settings.passphrase = argv[2];
    settings.networks["Sembrin"] = {"127.0.0.1", std::nullopt, std::nullopt};
    FrameSink sink;
    feed::FeedWorker worker(
        settings,
        [](workers::WorkerContext&, feed::MqttOptions) -> std::unique_ptr<feed::Transport> {
            return std::make_unique<QuietTransport>();
        },
        [](workers::WorkerContext&) -> std::unique_ptr<feed::CommentTable> {
            return std::make_unique<NoComments>();
        });
    worker.start(sink);
    worker.message(sink, json::object{{"action", "connect"},
                                      {"type", "MQTT"},
                                      {"data",
                                       {{"email_address", "bench@example.com"},
                                        {"tx_id", "BENCH"},
                                        {"tx_network", "Sembrin"},
                                        {"unique_client_identifier", "bench"}}}});
    const std::string topic = "korvane/BENCH/welldata";

    std::size_t handed = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < limit) {
        for (const auto& p : payloads) worker.receive(topic, p);
        handed += payloads.size();
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t failed = handed - sink.textFrames;
    std::cout << json::serialize(json::object{{"decoder", "feed worker path (C++)"},
                                              {"messages", sink.textFrames},
                                              {"failed", failed},
                                              {"bytes_per_frame", sink.frames ? sink.bytes / sink.frames : 0},
                                              {"seconds", elapsed},
                                              {"rate", static_cast<double>(sink.textFrames) / elapsed}})
              << "\n";
    return failed ? 1 : 0;
}
