// The history query over 6 hours of 1-second records of one well: values read from the converted column
// beside each stored record, against the baseline of parsing every stored record again.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <filesystem>
#include <random>

#include "common/js_date.h"
#include "store/chart_fields.h"
#include "store/record_stores.h"

using namespace farnook;
namespace json = boost::json;

namespace {

constexpr double kStart = 1765792800000;  // 2025-12-15T10:00:00.000Z
constexpr int kRecords = 6 * 3600;

// A profile filled once per run: records shaped like live ones (every recorded field; numbers, a few texts).
const std::filesystem::path& profile() {
    static const std::filesystem::path dir = [] {
        std::random_device rd;
        auto p = std::filesystem::temp_directory_path() / ("farnook-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(p);
        store::PlaybackStore playback(p);
        std::mt19937 gen(42);
        std::uniform_real_distribution<double> value(0, 5000);
        std::vector<json::object> batch;
        for (int i = 0; i < kRecords; ++i) {
            json::object r;
            for (auto field : store::kRecordedFields)
                r[json::string_view(field.data(), field.size())] = value(gen);
            r["well_id"] = "W1";
            r["well_name"] = "Bench Well";
            r["timestamp"] = js::toIsoString(kStart + i * 1000.0);
            r["hook_load"] = std::to_string(value(gen));  // some values arrive as text
            r["pit_3_volume"] = -999.25;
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
    const store::TimeRange range{kStart, kStart + (kRecords - 1) * 1000.0, "W1"};
    std::size_t points = 0;
    for (auto _ : state) {
        auto columns = playback.history(range, false, source);
        points = columns.x.size();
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
