// Recording: well records stored through the recorder, each in its own insert, as the dashboard hands them
// over; beside the baseline of the same work with a new connection opened (and the schema declared) for
// every record, as a page-side recorder on the web engine's database would do it.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "bench_records.h"
#include "common/js_date.h"
#include "common/log.h"
#include "store/record_stores.h"
#include "store/recorder.h"

using namespace farnook;
namespace json = boost::json;

namespace {

// A fresh profile per benchmark, so both start from an empty database.
std::filesystem::path freshProfile(const char* name) {
    std::random_device rd;
    auto p = std::filesystem::temp_directory_path() /
             ("farnook-recording-" + std::string(name) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(p);
    return p;
}

// Records are made a chunk at a time outside the timed part, and each chunk is timed as a whole: pausing the
// benchmark's clocks around every record cost more here than some of the work measured.
constexpr int kChunk = 1000;

std::vector<json::value> makeChunk(bench::RecordMaker& maker, int& second) {
    std::vector<json::value> chunk;
    chunk.reserve(kChunk);
    for (int i = 0; i < kChunk; ++i) chunk.emplace_back(maker.wellRecord(second++));
    return chunk;
}

template <typename Store>
void timeChunks(benchmark::State& state, Store&& store) {
    bench::RecordMaker maker;
    int second = 0;
    for (auto _ : state) {
        const auto chunk = makeChunk(maker, second);
        const auto start = std::chrono::steady_clock::now();
        for (const auto& record : chunk) store(record);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kChunk);
}

void BM_Recorder(benchmark::State& state) {
    const auto profile = freshProfile("recorder");
    boost::asio::io_context io;
    store::Recorder recorder(profile, io);
    timeChunks(state, [&](const json::value& record) {
        recorder.record(record);
        io.poll();  // the marker gate's timer, as the recorder's own loop would run it
    });
    std::filesystem::remove_all(profile);
}

void BM_Baseline_ConnectionPerRecord(benchmark::State& state) {
    const auto profile = freshProfile("baseline");
    timeChunks(state, [&](const json::value& record) {
        const auto& fields = record.get_object();
        const auto timestamp = js::toIsoString(*js::toDate(fields.if_contains("timestamp")));
        store::PlaybackStore(profile).insert(store::Recorder::recordedRecord(fields, timestamp, false));
    });
    std::filesystem::remove_all(profile);
}

// 30,000 records: several minutes of a fast feed, so the figure is a sustained one on a growing database.
BENCHMARK(BM_Recorder)->Iterations(30000 / kChunk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ConnectionPerRecord)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The recorder logs a line per record, as in the program; into a file, not over the figures.
    const auto logs = std::filesystem::temp_directory_path() / "farnook-recording-bench-logs";
    farnook::log::openFile(logs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(logs);
    return 0;
}
