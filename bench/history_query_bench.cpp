// The history query over 6 hours of 1-second records of one well: values read from the converted column
// beside each stored record, against the baseline of parsing every stored record again.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <filesystem>
#include <random>

#include "bench_records.h"
#include "store/chart_fields.h"
#include "store/record_stores.h"

using namespace farnook;
namespace json = boost::json;

namespace {

constexpr int kRecords = 6 * 3600;

// A profile filled once per run with records shaped like live ones (bench_records.h).
const std::filesystem::path& profile() {
    static const std::filesystem::path dir = [] {
        std::random_device rd;
        auto p = std::filesystem::temp_directory_path() / ("farnook-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(p);
        store::PlaybackStore playback(p);
        bench::RecordMaker maker;
        std::vector<json::object> batch;
        for (int i = 0; i < kRecords; ++i) {
            auto r = maker.wellRecord(i);
            r["createdAt"] = r["timestamp"];
            r["marker"] = nullptr;
            batch.push_back(std::move(r));
            if (batch.size() == 1000) {
                playback.insertOrReplace(batch);
                batch.clear();
            }
        }
        playback.insertOrReplace(batch);
        return p;
    }();
    return dir;
}

void historyQuery(benchmark::State& state, store::ValueSource source) {
    store::PlaybackStore playback(profile());
    const store::TimeRange range{bench::kStart, bench::kStart + (kRecords - 1) * 1000.0, bench::kWellId};
    std::size_t points = 0;
    for (auto _ : state) {
        auto columns = playback.history(range, false, source);
        points = columns.size();
        benchmark::DoNotOptimize(columns);
    }
    state.counters["records"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points));
}

void BM_History_ConvertedColumns(benchmark::State& state) {
    historyQuery(state, store::ValueSource::Columns);
}
void BM_History_Baseline_ParseEveryRecord(benchmark::State& state) {
    historyQuery(state, store::ValueSource::RecordJson);
}

BENCHMARK(BM_History_ConvertedColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History_Baseline_ParseEveryRecord)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    profile();  // fill before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(profile(), ec);
}
