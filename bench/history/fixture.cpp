// Writes the history benchmark's records: COUNT well records of every recorded field, one per second, stored
// through the recorder into PROFILE/db/, then read back and written to RECORDS as JSON lines, so the
// baseline in the browser stores exactly the same records.
//   farnook_history_fixture PROFILE RECORDS [COUNT]
#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>
#include <fstream>
#include <iostream>
#include <random>

#include "bench_records.h"
#include "common/js_date.h"
#include "common/log.h"
#include "store/record_stores.h"
#include "store/recorder.h"

using namespace farnook;
namespace json = boost::json;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: farnook_history_fixture PROFILE RECORDS [COUNT]\n";
        return 2;
    }
    const std::filesystem::path profile = argv[1];
    const int count = argc > 3 ? std::stoi(argv[3]) : 13 * 3600;
    log::openFile(profile / "logs");
    boost::asio::io_context io;
    store::Recorder recorder(profile, io);
    bench::RecordMaker maker;
    for (int i = 0; i < count; ++i) recorder.record(maker.wellRecord(i));

    store::PlaybackStore playback(profile);
    const auto records =
        playback.range({bench::kStart, bench::kStart + (count - 1) * 1000.0, bench::kWellId});
    std::ofstream out(argv[2]);
    for (const auto& r : records) out << json::serialize(r) << '\n';
    if (!out || static_cast<int>(records.size()) != count) {
        std::cerr << "farnook_history_fixture: stored " << records.size() << " of " << count << " records\n";
        return 1;
    }
    std::cout << R"({"records":)" << count << R"(,"start":)" << std::fixed << bench::kStart << R"(,"well":")"
              << bench::kWellId << "\"}\n";
    return 0;
}
