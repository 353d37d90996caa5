#pragma once
// The time-indexed tables: recorded records (`playback_client` in playback_db_client) and depth markers
// (`depth_marker` in playback_db_depth_marker), the range record (`db_range` in database_range) and the
// deletion of a whole database. docs/database-layout.md describes the stored layout.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/chart_fields.h"
#include "store/sqlite_db.h"

namespace farnook::store {

// A time-range request: `timestamp` texts between the ISO texts of minMs and maxMs, both included,
// and `well_id` strictly equal to wellId. Throws StoreError for bounds that are not dates or min > max.
struct TimeRange {
    double minMs = 0;
    double maxMs = 0;
    boost::json::value wellId;
};

// A stored record as the readers get it: the fields as received plus `id`.
using StoredRecord = boost::json::object;

// History rows, one per record used, one after the other: the record's time (NaN where its timestamp is
// not a date), then its kChartArrayCount chart values in the arrays' order.
struct HistoryRows {
    static constexpr std::size_t kWidth = kChartArrayCount + 1;
    std::vector<double> data;

    std::size_t size() const { return data.size() / kWidth; }
    bool empty() const { return data.empty(); }
    // The times, or the values of chart array `array`, as one column.
    std::vector<double> times() const;
    std::vector<double> column(std::size_t array) const;
};

// How the history query reads values: the converted column (normal) or every stored record parsed again
// (the baseline the benchmark compares with; also the fall-back for rows without the column).
enum class ValueSource { Columns, RecordJson };

// The stores below throw StoreError when the database cannot be opened or a statement fails; callers log
// and drop the failure.
class PlaybackStore {
public:
    explicit PlaybackStore(const std::filesystem::path& profile);
    ~PlaybackStore();

    // Stores one record; returns its key.
    std::int64_t insert(const boost::json::object& record);
    // Stores one record already in its stored form: its JSON text (without `id`), the values of its
    // `timestamp` and `well_id` (nullptr when absent) and its chart values. The recorder makes these in
    // one pass over the well record. Returns its key.
    std::int64_t insertStored(const boost::json::value* timestamp, const boost::json::value* wellId,
                              std::span<const double, kChartArrayCount> chart, std::string_view text);
    // Stores many in one transaction, replacing the record stored under the same `id`: an integer `id` is
    // the row's key; a text or fractional `id` is a key of its own kind (kept in the record, "5" and 5 are
    // different keys). Records without such an `id` get a new key. Returns how many were stored.
    std::size_t insertOrReplace(const std::vector<boost::json::object>& records);
    std::vector<StoredRecord> range(const TimeRange& range);
    // The history query: ascending `timestamp` then `id`; with downSample positions 0, 2, 4, ... only.
    HistoryRows history(const TimeRange& range, bool downSample, ValueSource source = ValueSource::Columns);
    // For a connection kept to answer history queries: the file is read through a memory map of up to
    // `bytes`, so a query of hours of records copies no pages and makes no read call per page.
    void mapForReading(std::int64_t bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class DepthMarkerStore {
public:
    explicit DepthMarkerStore(const std::filesystem::path& profile);
    ~DepthMarkerStore();
    std::int64_t insert(const boost::json::object& marker);
    std::vector<StoredRecord> range(const TimeRange& range);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// `db_range`: the cloud store's date range per well, replaced by `id`.
class RangeStore {
public:
    explicit RangeStore(const std::filesystem::path& profile);
    ~RangeStore();
    bool insertOrReplace(const boost::json::object& range);

private:
    std::unique_ptr<Database> db_;
};

// Deletes every record of the database `name` (its key counters start again) and gives the space back.
// Connections that other threads hold open stay valid and see an empty database. Throws StoreError.
void deleteDatabase(const std::filesystem::path& profile, const std::string& name);

// Binds a JSON value as SQLite keeps it in a column without type: text stays text, numbers are REAL.
void bindJsonValue(Statement& s, int index, const boost::json::value* v);
// The JSON type name kept beside a well id: "string", "number", "boolean", "null", "object"; absent: NULL.
const char* jsonTypeName(const boost::json::value* v);

}  // namespace farnook::store
