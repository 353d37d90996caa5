#include "store/record_stores.h"

#include <algorithm>
#include <bit>
#include <boost/json.hpp>
#include <cmath>
#include <cstring>
#include <optional>

#include "common/huge_pages.h"
#include "common/js_date.h"
#include "common/json_text.h"
#include "common/log.h"
#include "store/chart_fields.h"

namespace farnook::store {
namespace json = boost::json;
namespace {

static_assert(std::endian::native == std::endian::little, "the chart column is stored little-endian");
constexpr std::size_t kChartBytes = kChartArrayCount * sizeof(double);

// The records themselves sit in a table of their own, so that the history query scans only the small
// rows of timestamps, well ids and converted values.
constexpr const char* kPlaybackSchema =
    "CREATE TABLE IF NOT EXISTS playback_client (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp, well_id,"
    " well_type TEXT, chart BLOB, source_key);"
    "CREATE INDEX IF NOT EXISTS playback_client_timestamp ON playback_client (timestamp);"
    "CREATE TABLE IF NOT EXISTS playback_client_record (id INTEGER PRIMARY KEY, record TEXT NOT NULL);";

// A key that is no row number (a text, a fraction) has a column of its own, so that storing the record
// again replaces it. Files made before that column get it added.
constexpr const char* kSourceKeyColumn = "ALTER TABLE playback_client ADD COLUMN source_key";
constexpr const char* kSourceKeyIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS playback_client_source_key ON playback_client (source_key)"
    " WHERE source_key IS NOT NULL";

constexpr const char* kDepthMarkerSchema =
    "CREATE TABLE IF NOT EXISTS depth_marker (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp, well_id,"
    " well_type TEXT, measured_depth, record TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS depth_marker_timestamp ON depth_marker (timestamp);"
    "CREATE INDEX IF NOT EXISTS depth_marker_measured_depth ON depth_marker (measured_depth);"
    "CREATE INDEX IF NOT EXISTS depth_marker_well_id ON depth_marker (well_id);";

constexpr const char* kRangeSchema =
    "CREATE TABLE IF NOT EXISTS db_range (id PRIMARY KEY NOT NULL, wellid, record TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS db_range_wellid ON db_range (wellid);";

// The ISO texts of the bounds, as IDBKeyRange.bound would take them.
std::pair<std::string, std::string> boundTexts(const TimeRange& r) {
    auto lo = js::timeClip(r.minMs), hi = js::timeClip(r.maxMs);
    if (!lo || !hi) throw StoreError("time range bounds are not dates");
    std::string a = js::toIsoString(*lo), b = js::toIsoString(*hi);
    if (a > b) throw StoreError("time range lower bound is above the upper bound");
    return {a, b};
}

// A well id that nothing can equal strictly (an object or array parsed anew, or nothing at all).
bool matchesNothing(const json::value& wellId) { return wellId.is_object() || wellId.is_array(); }

void bindRange(Statement& s, const TimeRange& r) {
    auto [lo, hi] = boundTexts(r);
    s.bind(1, lo).bind(2, hi).bind(3, std::string_view(jsonTypeName(&r.wellId)));
    bindJsonValue(s, 4, &r.wellId);
}

// The row number a record's `id` is, when it is an integer a double holds exactly.
std::optional<std::int64_t> rowKey(const json::value* id) {
    if (!id) return std::nullopt;
    if (id->is_int64()) return id->get_int64();
    if (id->is_uint64())
        return id->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(id->get_uint64()))
                   : std::nullopt;
    if (id->is_double()) {
        double d = id->get_double();
        if (d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// An `id` that is a key of its own kind: a text or a number that is no row number.
bool isSourceKey(const json::value* id) {
    return id &&
           (id->is_string() || (id->is_number() && !rowKey(id) && std::isfinite(id->to_number<double>())));
}

// The stored JSON text. A row-number key lives in its column and is left out; any other `id` stays, so a
// reader gets it back as it came.
std::string recordText(const json::object& record) {
    if (!record.contains("id") || isSourceKey(record.if_contains("id"))) return json_text::serialize(record);
    json::object copy = record;
    copy.erase("id");
    return json_text::serialize(copy);
}

StoredRecord withId(std::string_view text, std::int64_t id) {
    json::object o = json_text::parse(text).as_object();
    if (!o.contains("id")) o["id"] = id;
    return o;
}

void bindTimestamp(Statement& s, int index, const json::value* t) {
    // Only texts are in the index's key space; the range bounds are texts.
    if (t && t->is_string())
        s.bind(index, std::string_view(t->get_string()));
    else
        s.bindNull(index);
}

std::vector<double> chartColumn(const json::object& record) {
    std::vector<double> v(kChartArrayCount);
    for (std::size_t i = 0; i < kChartArrayCount; ++i)
        v[i] = chartValue(record.if_contains(
            json::string_view(kChartArrays[i].field.data(), kChartArrays[i].field.size())));
    return v;
}

}  // namespace

const char* jsonTypeName(const json::value* v) {
    if (!v) return nullptr;
    switch (v->kind()) {
        case json::kind::string:
            return "string";
        case json::kind::int64:
        case json::kind::uint64:
        case json::kind::double_:
            return "number";
        case json::kind::bool_:
            return "boolean";
        case json::kind::null:
            return "null";
        default:
            return "object";
    }
}

void bindJsonValue(Statement& s, int index, const json::value* v) {
    if (!v || v->is_null() || v->is_object() || v->is_array()) {
        s.bindNull(index);
    } else if (v->is_string()) {
        s.bind(index, std::string_view(v->get_string()));
    } else if (v->is_bool()) {
        s.bind(index, static_cast<std::int64_t>(v->get_bool()));
    } else {
        s.bind(index, v->to_number<double>());  // 5 and 5.0 are the same JavaScript number
    }
}

namespace {

void bindWell(Statement& s, int valueIndex, int typeIndex, const json::value* w) {
    bindJsonValue(s, valueIndex, w);
    if (const char* type = jsonTypeName(w))
        s.bind(typeIndex, std::string_view(type));
    else
        s.bindNull(typeIndex);
}

}  // namespace

// ---- playback_client ------------------------------------------------------------------------------------

struct PlaybackStore::Impl {
    Database db;
    explicit Impl(const std::filesystem::path& profile) : db(profile, "playback_db_client") {
        db.exec(kPlaybackSchema);
        if (!hasSourceKey()) {
            try {
                db.exec(kSourceKeyColumn);
            } catch (const StoreError&) {
                if (!hasSourceKey()) throw;  // else another connection added it first
            }
        }
        db.exec(kSourceKeyIndex);
    }

    bool hasSourceKey() {
        Statement s =
            db.prepare("SELECT 1 FROM pragma_table_info('playback_client') WHERE name = 'source_key'");
        return s.step();
    }

    // Prepared once per connection: the recorder writes one record at a time, thousands a second.
    std::optional<Statement> insertChart, replaceChart, insertRecord, findSourceKey;
    Statement& cached(std::optional<Statement>& slot, const char* sql) {
        if (!slot) slot.emplace(db.handle(), sql);
        slot->reset();
        return *slot;
    }

    // Both rows of a record are written together (inside the caller's transaction, or a savepoint).
    std::int64_t write(const json::object& record, bool replace) {
        const json::value* id = replace ? record.if_contains("id") : nullptr;
        std::optional<std::int64_t> key = rowKey(id);
        const json::value* sourceKey = isSourceKey(id) ? id : nullptr;
        if (sourceKey) {
            Statement& find = cached(findSourceKey, "SELECT id FROM playback_client WHERE source_key = ?1");
            bindJsonValue(find, 1, sourceKey);
            if (find.step()) key = find.integer(0);
        }
        return writeRow(record.if_contains("timestamp"), record.if_contains("well_id"),
                        chartColumn(record).data(), recordText(record), key, sourceKey);
    }

    std::int64_t writeRow(const json::value* timestamp, const json::value* wellId, const double* chart,
                          std::string_view text, std::optional<std::int64_t> ownKey,
                          const json::value* sourceKey = nullptr) {
        db.exec("SAVEPOINT record_write");
        try {
            Statement& s = ownKey
                               ? cached(replaceChart,
                                        "INSERT OR REPLACE INTO playback_client"
                                        " (timestamp, well_id, well_type, chart, source_key, id)"
                                        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                               : cached(insertChart,
                                        "INSERT INTO playback_client (timestamp, well_id, well_type, chart,"
                                        " source_key) VALUES (?1, ?2, ?3, ?4, ?5)");
            bindTimestamp(s, 1, timestamp);
            bindWell(s, 2, 3, wellId);
            s.bindBlob(4, chart, kChartBytes);
            bindJsonValue(s, 5, sourceKey);
            if (ownKey) s.bind(6, *ownKey);
            s.step();
            const std::int64_t key = sqlite3_last_insert_rowid(db.handle());
            Statement& r = cached(
                insertRecord, "INSERT OR REPLACE INTO playback_client_record (id, record) VALUES (?1, ?2)");
            r.bind(1, key).bind(2, text);
            r.step();
            db.exec("RELEASE record_write");
            return key;
        } catch (...) {
            sqlite3_exec(db.handle(), "ROLLBACK TO record_write; RELEASE record_write", nullptr, nullptr,
                         nullptr);
            throw;
        }
    }
};

PlaybackStore::PlaybackStore(const std::filesystem::path& profile) : impl_(std::make_unique<Impl>(profile)) {}
PlaybackStore::~PlaybackStore() = default;

std::int64_t PlaybackStore::insert(const json::object& record) { return impl_->write(record, false); }

std::int64_t PlaybackStore::insertStored(const json::value* timestamp, const json::value* wellId,
                                         std::span<const double, kChartArrayCount> chart,
                                         std::string_view text) {
    return impl_->writeRow(timestamp, wellId, chart.data(), text, std::nullopt);
}

std::size_t PlaybackStore::insertOrReplace(const std::vector<json::object>& records) {
    Transaction t(impl_->db);
    for (const auto& r : records) impl_->write(r, true);
    t.commit();
    return records.size();
}

void PlaybackStore::mapForReading(std::int64_t bytes) {
    impl_->db.exec(("PRAGMA mmap_size=" + std::to_string(bytes)).c_str());
}

std::vector<StoredRecord> PlaybackStore::range(const TimeRange& r) {
    std::vector<StoredRecord> out;
    if (matchesNothing(r.wellId)) return (void)boundTexts(r), out;
    Statement s = impl_->db.prepare(
        "SELECT c.id, r.record FROM playback_client c JOIN playback_client_record r ON r.id = c.id"
        " WHERE c.timestamp >= ?1 AND c.timestamp <= ?2 AND c.well_type = ?3 AND c.well_id IS ?4"
        " ORDER BY c.timestamp, c.id");
    bindRange(s, r);
    while (s.step()) out.push_back(withId(s.text(1), s.integer(0)));
    return out;
}

namespace {

std::vector<double> everyRow(const std::vector<double>& rows, std::size_t first) {
    std::vector<double> out;
    out.reserve(rows.size() / HistoryRows::kWidth);
    for (std::size_t at = first; at < rows.size(); at += HistoryRows::kWidth) out.push_back(rows[at]);
    return out;
}

// Room for at least one more row. Grown by hand so that each new block is advised huge pages before it is
// written: 13 hours of records make rows of tens of MB.
void makeRoomForRow(std::vector<double>& rows) {
    if (rows.size() + HistoryRows::kWidth <= rows.capacity()) return;
    std::vector<double> bigger;
    bigger.reserve(std::max<std::size_t>(rows.capacity() * 2, HistoryRows::kWidth * 4096));
    common::adviseHugePages(bigger.data(), bigger.capacity() * sizeof(double));
    bigger.insert(bigger.end(), rows.begin(), rows.end());
    rows.swap(bigger);
}

}  // namespace

std::vector<double> HistoryRows::times() const { return everyRow(data, 0); }
std::vector<double> HistoryRows::column(std::size_t array) const { return everyRow(data, array + 1); }

HistoryRows PlaybackStore::history(const TimeRange& r, bool downSample, ValueSource source) {
    HistoryRows out;
    if (matchesNothing(r.wellId)) return (void)boundTexts(r), out;
    Statement s = impl_->db.prepare(
        source == ValueSource::Columns
            ? "SELECT timestamp, chart, id FROM playback_client WHERE timestamp >= ?1 AND timestamp <= ?2"
              " AND well_type = ?3 AND well_id IS ?4 ORDER BY timestamp, id"
            : "SELECT c.timestamp, r.record, c.id FROM playback_client c JOIN playback_client_record r"
              " ON r.id = c.id WHERE c.timestamp >= ?1 AND c.timestamp <= ?2 AND c.well_type = ?3"
              " AND c.well_id IS ?4 ORDER BY c.timestamp, c.id");
    bindRange(s, r);
    std::size_t position = 0;
    double row[kChartArrayCount];
    while (s.step()) {
        if (downSample && position++ % 2 == 1) continue;
        auto x = js::parseIsoDate(s.text(0));
        std::string_view chart = source == ValueSource::Columns ? s.blob(1) : std::string_view();
        if (chart.size() == kChartBytes) {
            std::memcpy(row, chart.data(), kChartBytes);
        } else {
            json::object record;
            if (source == ValueSource::RecordJson) {
                record = json_text::parse(s.text(1)).as_object();
            } else {
                Statement one = impl_->db.prepare("SELECT record FROM playback_client_record WHERE id = ?1");
                one.bind(1, s.integer(2));
                if (one.step()) record = json_text::parse(one.text(0)).as_object();
            }
            auto values = chartColumn(record);
            std::memcpy(row, values.data(), kChartBytes);
        }
        makeRoomForRow(out.data);
        out.data.push_back(x ? *x : std::nan(""));
        out.data.insert(out.data.end(), row, row + kChartArrayCount);
    }
    return out;
}

// ---- depth_marker ---------------------------------------------------------------------------------------

struct DepthMarkerStore::Impl {
    Database db;
    explicit Impl(const std::filesystem::path& profile) : db(profile, "playback_db_depth_marker") {
        db.exec(kDepthMarkerSchema);
    }
};

DepthMarkerStore::DepthMarkerStore(const std::filesystem::path& profile)
    : impl_(std::make_unique<Impl>(profile)) {}
DepthMarkerStore::~DepthMarkerStore() = default;

std::int64_t DepthMarkerStore::insert(const json::object& marker) {
    Statement s = impl_->db.prepare(
        "INSERT INTO depth_marker (timestamp, well_id, well_type, measured_depth, record)"
        " VALUES (?1, ?2, ?3, ?4, ?5)");
    bindTimestamp(s, 1, marker.if_contains("timestamp"));
    bindWell(s, 2, 3, marker.if_contains("well_id"));
    bindJsonValue(s, 4, marker.if_contains("measured_depth"));
    s.bind(5, recordText(marker));
    s.step();
    return sqlite3_last_insert_rowid(impl_->db.handle());
}

std::vector<StoredRecord> DepthMarkerStore::range(const TimeRange& r) {
    std::vector<StoredRecord> out;
    if (matchesNothing(r.wellId)) return (void)boundTexts(r), out;
    Statement s = impl_->db.prepare(
        "SELECT id, record FROM depth_marker WHERE timestamp >= ?1 AND timestamp <= ?2"
        " AND well_type = ?3 AND well_id IS ?4 ORDER BY timestamp, id");
    bindRange(s, r);
    while (s.step()) out.push_back(withId(s.text(1), s.integer(0)));
    return out;
}

// ---- db_range ---------------------------------------------------------------------------------------------

RangeStore::RangeStore(const std::filesystem::path& profile)
    : db_(std::make_unique<Database>(profile, "database_range")) {
    db_->exec(kRangeSchema);
}
RangeStore::~RangeStore() = default;

bool RangeStore::insertOrReplace(const json::object& range) {
    const auto* id = range.if_contains("id");
    if (!id || !(id->is_string() || id->is_number())) {
        log::error("store", "db_range: a range record without a valid id was not stored");
        return false;
    }
    Statement s = db_->prepare("INSERT OR REPLACE INTO db_range (id, wellid, record) VALUES (?1, ?2, ?3)");
    bindJsonValue(s, 1, id);
    bindJsonValue(s, 2, range.if_contains("wellid"));
    s.bind(3, json::serialize(range));
    s.step();
    return true;
}

// ---- deletion
// -----------------------------------------------------------------------------------------------

void deleteDatabase(const std::filesystem::path& profile, const std::string& name) {
    Database db(profile, name);
    {
        Transaction t(db);
        std::vector<std::string> tables;
        Statement list = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (list.step()) tables.emplace_back(list.text(0));
        for (const auto& table : tables) {
            if (table.starts_with("sqlite_") && table != "sqlite_sequence") continue;
            std::string quoted = "\"";
            for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted += '"';
            db.exec(("DELETE FROM " + quoted).c_str());
        }
        t.commit();
    }
    // Giving the space back is a courtesy: the records are already gone when a reader holds it up.
    try {
        db.exec("VACUUM; PRAGMA wal_checkpoint(TRUNCATE);");
    } catch (const StoreError& e) {
        log::warning("store", std::string("space of ") + name + " not given back yet: " + e.what());
    }
}

}  // namespace farnook::store
