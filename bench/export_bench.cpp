// Export of 13 hours of records (46,800 well records of every recorded field, one per second) with all 196
// parameters, to LAS and to CSV, beside a baseline in the same run: the straightforward way, every record
// read back as a JSON object through the store's range query and every value written through an ostream.
//   farnook_export_bench [COUNT] [RUNS]
#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>

#include "bench_records.h"
#include "common/js_date.h"
#include "common/js_number.h"
#include "common/log.h"
#include "export/exporter.h"
#include "store/database_files.h"
#include "store/record_stores.h"
#include "store/recorder.h"

using namespace farnook;
namespace json = boost::json;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// CPU time of this process: on a shared machine the figure that other people's work changes least.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The baseline: records as objects from the store, values through an ostream, the same columns and nulls.
std::size_t baselineLas(const std::filesystem::path& profile, double from, double to,
                        const std::filesystem::path& out) {
    store::PlaybackStore playback(profile);
    const auto records = playback.range({from, to, bench::kWellId});
    std::ofstream file(out);
    file << "~A TIME";
    for (const auto& p : store::kChartParameters) file << ' ' << p.key;
    file << '\n' << std::setprecision(17);
    for (const auto& r : records) {
        file << *js::parseIsoDate(r.at("timestamp").as_string()) / 1000;
        for (const auto& p : store::kChartParameters) {
            const auto field = store::kChartArrays[p.array].field;
            const double v = js::toNumber(r.if_contains(json::string_view(field.data(), field.size())));
            file << ' ' << (std::isfinite(v) && v != -999.25 ? v : -999.25);
        }
        file << '\n';
    }
    return records.size();
}

std::string summary(const std::vector<double>& wall, const std::vector<double>& cpu, int runs) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(3) << "wall median " << median(wall) << " s ("
        << *std::min_element(wall.begin(), wall.end()) << " to "
        << *std::max_element(wall.begin(), wall.end()) << "), CPU median " << median(cpu) << " s ("
        << *std::min_element(cpu.begin(), cpu.end()) << " to " << *std::max_element(cpu.begin(), cpu.end())
        << "), " << runs << " runs";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::stoi(argv[1]) : 13 * 3600;
    const int runs = argc > 2 ? std::stoi(argv[2]) : 3;
    std::random_device random;
    // FARNOOK_EXPORT_BENCH_PROFILE keeps the records for another run (or for `farnook export` under perf).
    const char* kept = std::getenv("FARNOOK_EXPORT_BENCH_PROFILE");
    const auto profile =
        kept ? std::filesystem::path(kept)
             : std::filesystem::temp_directory_path() / ("farnook-export-bench-" + std::to_string(random()));
    const bool recorded = std::filesystem::exists(store::databasePath(profile, "playback_db_client"));
    std::filesystem::create_directories(profile);
    log::openFile(profile / "logs");

    auto t = Clock::now();
    if (!recorded) {
        boost::asio::io_context io;
        store::Recorder recorder(profile, io);
        bench::RecordMaker maker;
        for (int i = 0; i < count; ++i) recorder.record(maker.wellRecord(i));
    }
    std::cout << "recorded " << count << " records in " << std::fixed << std::setprecision(1) << seconds(t)
              << " s\n";

    exporting::ExportRequest request;
    request.profile = profile;
    request.wellIds = {json::value(bench::kWellId)};
    request.fromMs = bench::kStart;
    request.toMs = bench::kStart + (count - 1) * 1000.0;
    request.parameters = exporting::parseParameterList("all");

    struct Case {
        const char* name;
        exporting::ExportFormat format;
        exporting::UnitSystem units;
    };
    std::vector<double> lasCpu;
    for (auto [name, format, units] :
         {Case{"LAS, English", exporting::ExportFormat::Las, exporting::UnitSystem::English},
          Case{"LAS, Metric", exporting::ExportFormat::Las, exporting::UnitSystem::Metric},
          Case{"CSV, English", exporting::ExportFormat::Csv, exporting::UnitSystem::English}}) {
        request.format = format;
        request.units = units;
        request.output =
            profile / (std::string("export.") + (format == exporting::ExportFormat::Las ? "las" : "csv"));
        std::vector<double> times, cpu;
        std::size_t rows = 0;
        for (int run = 0; run < runs; ++run) {
            t = Clock::now();
            const double c = cpuSeconds();
            rows = exporting::runExport(request);
            times.push_back(seconds(t));
            cpu.push_back(cpuSeconds() - c);
        }
        if (format == exporting::ExportFormat::Las && units == exporting::UnitSystem::English) lasCpu = cpu;
        std::cout << name << ": " << rows << " rows x " << request.parameters.size() << " parameters, "
                  << std::filesystem::file_size(request.output) / 1e6 << " MB; " << summary(times, cpu, runs)
                  << "\n";
    }

    std::vector<double> times, cpu;
    std::size_t rows = 0;
    for (int run = 0; run < runs; ++run) {
        t = Clock::now();
        const double c = cpuSeconds();
        rows = baselineLas(profile, request.fromMs, request.toMs, profile / "baseline.las");
        times.push_back(seconds(t));
        cpu.push_back(cpuSeconds() - c);
    }
    std::cout << "baseline (records as JSON objects, ostream): " << rows << " rows; "
              << summary(times, cpu, runs) << "; CPU ratio to LAS, English " << std::setprecision(1)
              << median(cpu) / median(lasCpu) << " x\n";
    std::error_code ec;
    if (!kept) std::filesystem::remove_all(profile, ec);
    return 0;
}
