#pragma once
// Recording of live well records: the database half of addNewPlotData. The page updates its live-values
// store first and then hands the record over (bridge op "store.record"); the records of one window are
// stored in arrival order on a worker thread of their own, so recording never delays the page.
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/log.h"
#include "store/record_stores.h"
#include "workers/worker.h"
#include "workers/worker_runtime.h"

namespace farnook::store {

class Recorder {
public:
    static constexpr std::chrono::milliseconds kMarkerPause{120000};

    // Timers run on `io`; `markerPause` is the time the gate stays closed after a depth marker.
    Recorder(std::filesystem::path profile, boost::asio::io_context& io,
             std::chrono::milliseconds markerPause = kMarkerPause);

    // Stores one well record and, when the gate is open, a depth marker. Failures are logged and dropped.
    void record(const boost::json::value& wellRecord);
    bool gateOpen() const { return gateOpen_; }

    // The recorded record built from a well record: the recorded fields in order, as received.
    static boost::json::object recordedRecord(const boost::json::object& wellRecord,
                                              const std::string& timestamp, bool withMarker);

    // The same record as it is stored, made in one pass without building it: the text recordedRecord's
    // object serializes to (with `createdAt` as given), its chart values and its `timestamp` and `well_id`.
    struct StoredForm {
        std::string text;
        std::array<double, kChartArrayCount> chart{};
        boost::json::value timestamp, createdAt;
        const boost::json::value* wellId = nullptr;  // in the well record
    };
    static void storedForm(const boost::json::object& wellRecord, const std::string& timestamp,
                           bool withMarker, const std::string& createdAt, StoredForm& out);

private:
    void depthMarker(const std::string& timestamp, const boost::json::object& wellRecord);

    std::filesystem::path profile_;
    boost::asio::steady_timer timer_;
    std::chrono::milliseconds pause_;
    bool gateOpen_ = true;
    std::unique_ptr<PlaybackStore> playback_;
    std::unique_ptr<DepthMarkerStore> markers_;
    StoredForm stored_;  // its text's room kept from record to record
    log::MinuteCounts counts_{"TIMESTORE", "records stored"};
};

// The worker kind "recorder": one per window that records; its gate lives and dies with the window.
class RecorderWorker final : public workers::Worker {
public:
    void start(workers::WorkerContext& context) override;
    void message(workers::WorkerContext& context, const boost::json::value& data) override;

private:
    std::optional<Recorder> recorder_;
};

// Hands a record from the page of `label` to that window's recorder worker, starting it when needed.
void recordFromPage(workers::WorkerRuntime& runtime, const std::string& label,
                    const boost::json::value& record);

}  // namespace farnook::store
