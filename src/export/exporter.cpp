#include "export/exporter.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <unordered_map>

#include "common/js_date.h"
#include "common/js_number.h"
#include "export/unit_entries.h"
#include "store/chart_fields.h"
#include "store/database_files.h"
#include "store/record_stores.h"
#include "store/sqlite_db.h"

namespace farnook::exporting {
namespace json = boost::json;
using store::kChartArrayCount;
using store::kChartArrays;
using store::kChartParameters;

namespace {

constexpr double kNull = -999.25;
constexpr std::string_view kNullText = "-999.25";
constexpr std::size_t kChartBytes = kChartArrayCount * sizeof(double);
constexpr std::size_t kFlushBytes = 1 << 20;
// Up to this many fields of a row are read from the record's text; more, and the record is parsed once.
constexpr std::size_t kScannedFields = 3;

std::string systemError(int error) { return std::strerror(error); }

// ---- values
// ------------------------------------------------------------------------------------------------

// A recorded field as a number to export, or nothing (-999.25 in the file): absent, null, empty or
// non-numeric text, and the null value itself. Numeric text counts as its number, as the pages read it.
std::optional<double> fieldValue(const json::value* field) {
    if (!field || field->is_null()) return std::nullopt;
    if (field->is_string()) {
        const auto& s = field->get_string();
        if (s.find_first_not_of(" \t\r\n") == json::string::npos) return std::nullopt;
    }
    const double v = js::toNumber(field);
    if (!std::isfinite(v) || v == kNull) return std::nullopt;
    return v;
}

// A top-level field read straight from a stored record's text, without parsing the record: stored texts are
// compact JSON (no blanks) and quotes inside texts are escaped, so `"name":` marks the field. Gives the value
// as fieldValue would, or nothing when the record must be parsed after all (an escape in the text, an array
// or object value). Only for records without nested objects (checked by the caller).
std::optional<std::optional<double>> scanField(std::string_view text, std::string_view key) {
    // memmem, not string_view::find: the key starts with a quote, and a record has hundreds of them.
    const void* found = ::memmem(text.data(), text.size(), key.data(), key.size());
    if (!found) return std::optional<double>();  // absent
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    std::string_view rest = text.substr(at + key.size());
    if (rest.empty()) return std::nullopt;
    auto numberOf = [](double v) -> std::optional<double> {
        if (!std::isfinite(v) || v == kNull) return std::nullopt;
        return v;
    };
    switch (rest.front()) {
        case 'n':
            return std::optional<double>();
        case 't':
            return std::optional<double>(1.0);
        case 'f':
            return std::optional<double>(0.0);
        case '"': {
            const auto end = rest.find('"', 1);
            if (end == std::string_view::npos) return std::nullopt;
            const auto inner = rest.substr(1, end - 1);
            if (inner.find('\\') != std::string_view::npos) return std::nullopt;
            if (inner.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::optional<double>();
            return numberOf(js::stringToNumber(inner));
        }
        case '[':
        case '{':
            return std::nullopt;
        default: {
            double v = 0;
            const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
            if (ec != std::errc()) return std::nullopt;
            return numberOf(v);
        }
    }
}

// Reads the chosen top-level fields of a record in one pass without building it (boost::json's SAX parser):
// the value of each as fieldValue would give it, nothing for the absent ones.
class FieldReader {
public:
    // fields[i]: the recorded field of column i.
    explicit FieldReader(const std::vector<std::string>& fields)
        : parser_(json::parse_options{}), values_(fields.size()) {
        for (std::size_t i = 0; i < fields.size(); ++i) columnsOf_[fields[i]].push_back(i);
    }
    // False when the text is no JSON object; values() are then not to be used.
    bool read(std::string_view text) {
        std::fill(values_.begin(), values_.end(), std::nullopt);
        parser_.reset();
        auto& h = parser_.handler();
        h.reader = this;
        h.depth = 0;
        h.position = 0;
        boost::system::error_code ec;
        parser_.write_some(false, text.data(), text.size(), ec);
        return !ec && h.rootIsObject;
    }
    const std::vector<std::optional<double>>& values() const { return values_; }

private:
    struct Handler {
        static constexpr std::size_t max_object_size = std::size_t(-1);
        static constexpr std::size_t max_array_size = std::size_t(-1);
        static constexpr std::size_t max_key_size = std::size_t(-1);
        static constexpr std::size_t max_string_size = std::size_t(-1);
        FieldReader* reader = nullptr;
        int depth = 0;
        bool rootIsObject = false;
        std::string key, text;
        const std::vector<std::size_t>* target = nullptr;  // columns of the current top-level key
        std::size_t position = 0;                          // of the current top-level key in the record

        void set(std::optional<double> v) {
            if (depth == 1 && target)
                for (auto i : *target) reader->values_[i] = v;
            target = nullptr;
        }
        static std::optional<double> number(double v) {
            if (!std::isfinite(v) || v == kNull) return std::nullopt;
            return v;
        }
        using ec_t = boost::system::error_code;
        bool on_document_begin(ec_t&) { return true; }
        bool on_document_end(ec_t&) { return true; }
        bool on_object_begin(ec_t&) {
            if (depth == 0) rootIsObject = true;
            set(std::nullopt);
            ++depth;
            return true;
        }
        bool on_object_end(std::size_t, ec_t&) { return --depth, true; }
        bool on_array_begin(ec_t&) {
            set(std::nullopt);
            ++depth;
            return true;
        }
        bool on_array_end(std::size_t, ec_t&) { return --depth, true; }
        bool on_key_part(json::string_view s, std::size_t, ec_t&) {
            if (depth == 1) key.append(s.data(), s.size());
            return true;
        }
        bool on_key(json::string_view s, std::size_t, ec_t&) {
            if (depth != 1) return true;
            std::string_view name(s.data(), s.size());
            if (!key.empty()) name = key.append(name);
            target = reader->columnsFor(position++, name);
            key.clear();
            return true;
        }
        bool on_string_part(json::string_view s, std::size_t, ec_t&) {
            if (depth == 1 && target) text.append(s.data(), s.size());
            return true;
        }
        bool on_string(json::string_view s, std::size_t, ec_t&) {
            if (depth == 1 && target) {
                text.append(s.data(), s.size());
                if (text.find_first_not_of(" \t\r\n") == std::string::npos)
                    set(std::nullopt);
                else
                    set(number(js::stringToNumber(text)));
            }
            text.clear();
            return true;
        }
        bool on_number_part(json::string_view, ec_t&) { return true; }
        bool on_int64(std::int64_t v, json::string_view, ec_t&) {
            return set(number(static_cast<double>(v))), true;
        }
        bool on_uint64(std::uint64_t v, json::string_view, ec_t&) {
            return set(number(static_cast<double>(v))), true;
        }
        bool on_double(double v, json::string_view, ec_t&) { return set(number(v)), true; }
        bool on_bool(bool v, ec_t&) { return set(v ? 1.0 : 0.0), true; }
        bool on_null(ec_t&) { return set(std::nullopt), true; }
        bool on_comment_part(json::string_view, ec_t&) { return true; }
        bool on_comment(json::string_view, ec_t&) { return true; }
    };

    // The columns of the record's key at `position`. One logger writes every record with its keys in the
    // same order, so the key the last record had there is tried first: no hashing for nearly every key.
    const std::vector<std::size_t>* columnsFor(std::size_t position, std::string_view name) {
        if (position < order_.size() && order_[position].first == name) return order_[position].second;
        auto it = columnsOf_.find(std::string(name));
        const std::vector<std::size_t>* columns = it == columnsOf_.end() ? nullptr : &it->second;
        if (position >= order_.size()) order_.resize(position + 1);
        order_[position] = {std::string(name), columns};
        return columns;
    }

    json::basic_parser<Handler> parser_;
    std::vector<std::optional<double>> values_;
    std::unordered_map<std::string, std::vector<std::size_t>> columnsOf_;
    std::vector<std::pair<std::string, const std::vector<std::size_t>*>> order_;  // by key position
};

void appendNumber(std::string& out, double v) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    out.append(text, end);
}

// Whole milliseconds as seconds with three decimals, exactly (no binary rounding on the way).
void appendSeconds(std::string& out, double ms) {
    const auto whole = static_cast<long long>(ms);
    long long seconds = whole / 1000, millis = whole % 1000;
    if (millis < 0) millis += 1000, seconds -= 1;
    char text[40];
    auto [end, ec] = std::to_chars(text, text + sizeof text, seconds);
    out.append(text, end);
    out += '.';
    out += static_cast<char>('0' + millis / 100);
    out += static_cast<char>('0' + millis / 10 % 10);
    out += static_cast<char>('0' + millis % 10);
}

// Header values: one line each, blanks collapsed. A colon or tilde would end the value or the section
// for LAS readers, so they become blanks (a dash for the colon).
std::string headerText(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ':') c = '-';
        if (c == '~' || static_cast<unsigned char>(c) < 0x20) c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string idText(const json::value& id) {
    if (id.is_string()) return std::string(id.get_string());
    std::string out;
    if (id.is_number()) appendNumber(out, id.to_number<double>());
    return out;
}

// ---- the file
// ------------------------------------------------------------------------------------------------

// A file written under a temporary name beside its final one, renamed at the end; removed if never finished.
class StagedFile {
public:
    explicit StagedFile(std::filesystem::path target) : target_(std::move(target)) {
        if (target_.filename().empty()) throw ExportError("no file name given for the export");
        std::random_device random;
        for (int attempt = 0; attempt < 16; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x.part", random());
            temporary_ = target_.parent_path() / ("." + target_.filename().string() + suffix);
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
        if (fd_ < 0) throw ExportError("cannot write " + target_.string() + ": " + systemError(errno));
    }
    ~StagedFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!done_) ::unlink(temporary_.c_str());
    }

    void write(std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw ExportError("cannot write " + target_.string() + ": " + systemError(errno));
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // On disk first, then under its name, then the name itself on disk.
    void commit() {
        if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
            fd_ = -1;
            throw ExportError("cannot write " + target_.string() + ": " + systemError(errno));
        }
        fd_ = -1;
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            throw ExportError("cannot save " + target_.string() + ": " + systemError(errno));
        done_ = true;
        const auto folder =
            target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
        if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    std::filesystem::path target_, temporary_;
    int fd_ = -1;
    bool done_ = false;
};

// ---- columns
// ------------------------------------------------------------------------------------------------

struct Column {
    std::size_t array;        // position in the chart column
    json::string_view field;  // recorded field the values come from
    std::string textKey;      // the field as the stored text names it: "field":
    std::string_view key, longName;
    std::string unit;  // label in the chosen unit system
    double factor = 1, offset = 0;
};

Column columnOf(std::size_t position, UnitSystem units) {
    const auto& p = kChartParameters.at(position);
    Column c;
    c.array = p.array;
    c.field = json::string_view(kChartArrays[p.array].field.data(), kChartArrays[p.array].field.size());
    c.textKey = "\"" + std::string(c.field) + "\":";
    c.key = p.key;
    c.longName = p.longName;
    if (const UnitEntry* e = findUnitEntry(p.unitEntry)) {
        c.unit = std::string(units == UnitSystem::Metric ? e->metric : e->english);
        if (units == UnitSystem::Metric) c.factor = e->factor, c.offset = e->offset;
    }
    return c;
}

std::string upperMnemonic(std::string_view key) {
    std::string out;
    for (char c : key) out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The LAS header line form "MNEM.UNIT  VALUE  :DESCRIPTION" with the gaps LAS readers split on.
void lasLine(std::string& out, std::string_view mnemonic, std::string_view unit, std::string_view value,
             std::string_view description) {
    std::string head = " ";
    head.append(mnemonic).append(".").append(unit);
    out += head;
    out.append(head.size() < 24 ? 24 - head.size() : 1, ' ');
    out.append("    ").append(value);
    out.append(value.size() < 24 ? 24 - value.size() : 1, ' ');
    out.append("    :").append(description).append("\n");
}

void csvField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::size_t depthPosition() { return parameterPosition("hole-depth"); }

}  // namespace

const UnitEntry* findUnitEntry(std::string_view name) {
    for (const auto& e : kUnitEntries)
        if (e.name == name) return &e;
    return nullptr;
}

std::string lasUnit(std::string_view label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label.substr(i, 2) == "\xc2\xb0") {  // °: °F and F° are both degF
            if (out.empty() || out.back() == '/') {
                out += "deg";
            } else if (out.rfind("deg", 0) != 0) {
                std::size_t start = out.find_last_of('/');
                out.insert(start == std::string::npos ? 0 : start + 1, "deg");
            }
            ++i;
        } else if (label.substr(i, 2) == "\xc2\xb3") {
            out += '3', ++i;
        } else if (label.substr(i, 2) == "\xc2\xb2") {
            out += '2', ++i;
        } else if (static_cast<unsigned char>(label[i]) <= ' ' || label[i] == ':' || label[i] == '.') {
            out += '_';
        } else if (static_cast<unsigned char>(label[i]) < 0x80) {
            out += label[i];
        }
    }
    return out;
}

std::size_t parameterPosition(std::string_view key) {
    for (std::size_t i = 0; i < kChartParameters.size(); ++i) {
        const auto k = kChartParameters[i].key;
        if (k.size() != key.size()) continue;
        bool same = true;
        for (std::size_t j = 0; j < k.size() && same; ++j)
            same = k[j] == key[j] || (k[j] == '-' && key[j] == '_');
        if (same) return i;
    }
    throw ExportError("unknown parameter: " + std::string(key));
}

std::vector<std::size_t> parseParameterList(std::string_view list) {
    std::vector<std::size_t> out;
    std::vector<std::string> unknown;
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    };
    if (trim(list) == "all") {
        for (std::size_t i = 0; i < kChartParameters.size(); ++i) out.push_back(i);
        return out;
    }
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto item = trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (item.empty()) continue;
        try {
            const auto position = parameterPosition(item);
            if (std::find(out.begin(), out.end(), position) == out.end()) out.push_back(position);
        } catch (const ExportError&) {
            unknown.emplace_back(item);
        }
    }
    if (!unknown.empty()) {
        std::string names;
        for (const auto& u : unknown) names += (names.empty() ? "" : ", ") + u;
        throw ExportError("unknown parameter" + std::string(unknown.size() > 1 ? "s: " : ": ") + names);
    }
    if (out.empty()) throw ExportError("no parameters to export");
    return out;
}

// ---- Exporter
// ------------------------------------------------------------------------------------------------

struct Exporter::Impl {
    ExportRequest request;
    std::vector<Column> columns;
    std::optional<store::Database> db;
    std::optional<store::Statement> rows;
    std::optional<StagedFile> file;
    std::string buffer;
    std::size_t total = 0, written = 0;
    bool exhausted = false;

    // The first and last index values written, and the time step when it never changes (0 otherwise).
    double first = 0, last = 0, stepMs = 0;
    double lastDepth = -INFINITY;  // depth index: the deepest row written so far
    std::size_t depthArray = 0;
    std::string depthUnit;  // the hole depth's label, factor and offset in the chosen unit system
    double depthFactor = 1, depthOffset = 0;
    double firstTime = NAN, lastTime = NAN;  // of the range's first and last record

    // Records are parsed into one reused block: no allocation per record.
    std::array<unsigned char, 64 * 1024> parseBuffer;
    json::monotonic_resource parseMemory{parseBuffer.data(), parseBuffer.size()};
    json::parser parser;  // kept: its working stack is allocated once, not per record
    json::value parsed;
    std::optional<FieldReader> fieldReader;  // the columns' fields read in one pass, for rows that need many

    explicit Impl(ExportRequest r) : request(std::move(r)) {
        if (request.parameters.empty()) throw ExportError("no parameters to export");
        if (request.wellIds.empty()) throw ExportError("no well given");
        for (auto p : request.parameters) columns.push_back(columnOf(p, request.units));
        depthArray = kChartParameters[depthPosition()].array;
        if (const UnitEntry* e = findUnitEntry(kChartParameters[depthPosition()].unitEntry)) {
            depthUnit = std::string(request.units == UnitSystem::Metric ? e->metric : e->english);
            if (request.units == UnitSystem::Metric) depthFactor = e->factor, depthOffset = e->offset;
        }
        open();
        survey();
        // An empty file would only hide a wrong well or range.
        if (total == 0)
            throw ExportError("no records of well " + idText(request.wellIds.front()) +
                              (request.index == ExportIndex::Depth ? " with a hole depth" : "") +
                              " between " + js::toIsoString(request.fromMs) + " and " +
                              js::toIsoString(request.toMs));
        file.emplace(request.output);
        buffer.reserve(kFlushBytes + 64 * 1024);
        request.format == ExportFormat::Las ? lasHeader() : csvHeader();
    }

    // ---- reading

    void open() {
        const auto path = store::databasePath(request.profile, "playback_db_client");
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            throw ExportError("no recorded data in " + request.profile.string() + " (" + path.string() +
                              " does not exist)");
        try {
            db.emplace(request.profile, "playback_db_client", store::OpenMode::ReadOnly);
            // Pages mapped rather than read: a 13-hour export reads hundreds of MB of records.
            db->exec("PRAGMA mmap_size=4294967296");
            // One snapshot for the counting pass and the writing pass: records arriving meanwhile are not
            // half in the file.
            db->exec("BEGIN");
        } catch (const store::StoreError& e) {
            throw ExportError(std::string("cannot read the recorded data: ") + e.what());
        }
    }

    std::string selectSql(bool withRecord) const {
        std::string sql = withRecord ? "SELECT c.timestamp, c.chart, r.record FROM playback_client c"
                                       " LEFT JOIN playback_client_record r ON r.id = c.id"
                                     : "SELECT c.timestamp, c.chart FROM playback_client c";
        sql += " WHERE c.timestamp >= ?1 AND c.timestamp <= ?2 AND (";
        for (std::size_t i = 0; i < request.wellIds.size(); ++i) {
            const int n = 3 + 2 * static_cast<int>(i);
            sql += (i ? " OR " : "") + std::string("(c.well_type = ?") + std::to_string(n) +
                   " AND c.well_id IS ?" + std::to_string(n + 1) + ")";
        }
        return sql + ") ORDER BY c.timestamp, c.id";
    }

    // Prepares the range query into `slot` (statements are neither copied nor moved).
    store::Statement& prepare(bool withRecord, std::optional<store::Statement>& slot) {
        store::Statement& s = slot.emplace(db->handle(), selectSql(withRecord).c_str());
        auto lo = js::timeClip(request.fromMs), hi = js::timeClip(request.toMs);
        if (!lo || !hi) throw ExportError("the time range is not a pair of dates");
        if (*lo > *hi) throw ExportError("the time range ends before it starts");
        s.bind(1, js::toIsoString(*lo)).bind(2, js::toIsoString(*hi));
        for (std::size_t i = 0; i < request.wellIds.size(); ++i) {
            const int n = 3 + 2 * static_cast<int>(i);
            const json::value& id = request.wellIds[i];
            if (const char* type = store::jsonTypeName(&id); type && !id.is_object() && !id.is_array())
                s.bind(n, std::string_view(type));
            else
                s.bindNull(n);  // an object or array as id matches nothing
            store::bindJsonValue(s, n + 1, &id);
        }
        return s;
    }

    // The row's chart values (read from the stored column, or worked out from the record, then left in
    // `record`, when the row has none); false when neither is there.
    bool chartOf(const store::Statement& s, int recordColumn, double* chart, const json::object*& record) {
        const auto blob = s.blob(1);
        if (blob.size() == kChartBytes) {
            std::memcpy(chart, blob.data(), kChartBytes);
            return true;
        }
        if (recordColumn < 0 || s.isNull(recordColumn)) return false;
        record = parse(s.text(recordColumn));
        if (!record) return false;
        for (std::size_t i = 0; i < kChartArrayCount; ++i)
            chart[i] = store::chartValue(record->if_contains(
                json::string_view(kChartArrays[i].field.data(), kChartArrays[i].field.size())));
        return true;
    }

    // The record parsed into the reused block (valid until the next call), or nullptr.
    const json::object* parse(std::string_view text) {
        parsed = nullptr;  // nothing may point into the block when it is released
        parseMemory.release();
        boost::system::error_code ec;
        parser.reset(json::storage_ptr(&parseMemory));
        parser.write(text.data(), text.size(), ec);
        if (ec) return nullptr;
        parsed = parser.release();
        if (!parsed.is_object()) return nullptr;
        return &parsed.as_object();
    }

    // A row's depth for the depth index, or nothing when the record has no depth to index by.
    static std::optional<double> depthOf(const double* chart, std::size_t array) {
        const double d = chart[array];
        if (d == 0 || d == kNull || !std::isfinite(d)) return std::nullopt;
        return d;
    }

    // The counting pass: how many rows, their first and last index values and whether the time step is
    // constant. Reads the small rows only.
    void survey() {
        try {
            std::optional<store::Statement> slot;
            store::Statement& s = prepare(false, slot);
            double previous = NAN, step = NAN, deepest = -INFINITY;
            bool regular = true;
            double chart[kChartArrayCount];
            const json::object* unused = nullptr;
            while (s.step()) {
                auto t = js::parseIsoDate(s.text(0));
                if (!t) continue;
                if (std::isnan(firstTime)) firstTime = *t;
                lastTime = *t;
                if (request.index == ExportIndex::Depth) {
                    if (!chartOf(s, -1, chart, unused)) {
                        ++total;  // worked out again from the record while writing; counted to be safe
                        continue;
                    }
                    auto d = depthOf(chart, depthArray);
                    if (!d || *d <= deepest) continue;
                    deepest = *d;
                    if (total == 0) first = *d;
                    last = *d;
                } else {
                    if (total == 0) first = *t;
                    if (!std::isnan(previous)) {
                        const double gap = *t - previous;
                        if (std::isnan(step)) step = gap;
                        regular = regular && gap == step;
                    }
                    previous = last = *t;
                }
                ++total;
            }
            stepMs = request.index == ExportIndex::Time && regular && !std::isnan(step) ? step : 0;
            if (request.index == ExportIndex::Depth)
                first = (first + depthOffset) * depthFactor, last = (last + depthOffset) * depthFactor;
            prepare(true, rows);
        } catch (const store::StoreError& e) {
            throw ExportError(std::string("cannot read the recorded data: ") + e.what());
        }
    }

    // The well's name and company from the first record of the range, for the header.
    std::pair<std::string, std::string> wellNames() {
        std::optional<store::Statement> slot;
        store::Statement& s = prepare(true, slot);
        // Only the first row is read; the statement is dropped before the writing pass starts.
        if (!s.step() || s.isNull(2)) return {};
        const json::object* record = parse(s.text(2));
        if (!record) return {};
        auto text = [&](const char* name) {
            const json::value* v = record->if_contains(name);
            return v && v->is_string() ? headerText(v->get_string()) : std::string();
        };
        return {text("well_name"), text("company_name")};
    }

    // ---- headers

    void lasHeader() {
        const bool depth = request.index == ExportIndex::Depth;
        const std::string indexUnit = depth ? lasUnit(depthUnit) : "s";
        auto [wellName, company] = wellNames();
        const std::string uwi = headerText(idText(request.wellIds.front()));
        std::string strt, stop, step;
        if (depth) {
            appendNumber(strt, first);
            appendNumber(stop, last);
            step = "0.0";
        } else {
            appendSeconds(strt, first);
            appendSeconds(stop, last);
            appendSeconds(step, stepMs);
        }
        if (strt.find('.') == std::string::npos) strt += ".0";
        if (stop.find('.') == std::string::npos) stop += ".0";
        const std::string date = std::isnan(firstTime) ? "" : js::toIsoString(firstTime).substr(0, 10);

        std::string& h = buffer;
        h += "~Version Information\n";
        lasLine(h, "VERS", "", "2.0", "CWLS LOG ASCII STANDARD - VERSION 2.0");
        lasLine(h, "WRAP", "", "NO", "ONE LINE PER STEP");
        h += "~Well Information\n";
        h += "#MNEM.UNIT                  DATA                            :DESCRIPTION\n";
        if (depth) {
            lasLine(h, "STRT", indexUnit, strt, "START DEPTH");
            lasLine(h, "STOP", indexUnit, stop, "STOP DEPTH");
            lasLine(h, "STEP", indexUnit, step, "STEP (0 - IRREGULAR)");
        } else {
            lasLine(h, "STRT", indexUnit, strt, "START TIME (UNIX SECONDS, UTC)");
            lasLine(h, "STOP", indexUnit, stop, "STOP TIME (UNIX SECONDS, UTC)");
            lasLine(h, "STEP", indexUnit, step, "STEP (0 - IRREGULAR)");
        }
        lasLine(h, "NULL", "", std::string(kNullText), "NULL VALUE");
        lasLine(h, "COMP", "", company, "COMPANY");
        lasLine(h, "WELL", "", wellName.empty() ? uwi : wellName, "WELL");
        lasLine(h, "FLD", "", "", "FIELD");
        lasLine(h, "LOC", "", "", "LOCATION");
        lasLine(h, "PROV", "", "", "PROVINCE");
        lasLine(h, "SRVC", "", "Korvane Farnook", "SERVICE COMPANY");
        lasLine(h, "DATE", "", date, "LOG DATE (UTC)");
        lasLine(h, "UWI", "", uwi, "UNIQUE WELL ID");
        h += "~Curve Information\n";
        h += "#MNEM.UNIT                  API CODE                        :DESCRIPTION\n";
        if (depth) lasLine(h, "DEPT", indexUnit, "", "Hole Depth");
        lasLine(h, "TIME", "s", "", "Time in seconds since 1970-01-01 00.00.00 UTC");
        for (const auto& c : columns)
            lasLine(h, upperMnemonic(c.key), lasUnit(c.unit), "", std::string(c.longName));
        h += "~Parameter Information\n";
        lasLine(h, "UNITS", "", request.units == UnitSystem::Metric ? "Metric" : "English", "UNIT SYSTEM");
        lasLine(h, "TZ", "", "UTC", "TIME ZONE OF TIME AND DATE");
        h += "~Other\n";
        h += " Recorded data of well " + uwi + " exported by Korvane Farnook";
        if (!std::isnan(firstTime))
            h += ", " + js::toIsoString(firstTime) + " to " + js::toIsoString(lastTime);
        h += ".\n";
        h += "~A";
        if (depth) h += " DEPT";
        h += " TIME";
        for (const auto& c : columns) h += " " + upperMnemonic(c.key);
        h += "\n";
    }

    void csvHeader() {
        std::string& h = buffer;
        if (request.index == ExportIndex::Depth) {
            csvField(h, "Hole Depth (" + depthUnit + ")");
            h += ',';
        }
        h += "Time (UTC)";
        for (const auto& c : columns) {
            h += ',';
            csvField(h, std::string(c.longName) + (c.unit.empty() ? "" : " (" + c.unit + ")"));
        }
        h += "\r\n";
    }

    // ---- rows

    bool step(std::size_t count) {
        const bool las = request.format == ExportFormat::Las;
        const bool depth = request.index == ExportIndex::Depth;
        const char separator = las ? ' ' : ',';
        const char* newline = las ? "\n" : "\r\n";
        double chart[kChartArrayCount];
        try {
            for (std::size_t n = 0; n < count; ++n) {
                if (!rows->step()) {
                    exhausted = true;
                    break;
                }
                auto t = js::parseIsoDate(rows->text(0));
                if (!t) continue;
                const json::object* record = nullptr;
                const bool haveChart = chartOf(*rows, 2, chart, record);
                std::optional<double> d;
                if (depth) {
                    d = haveChart ? depthOf(chart, depthArray) : std::nullopt;
                    if (!d || *d <= lastDepth) continue;
                    lastDepth = *d;
                }
                // The stored column says 0 both for a zero and for a field that is missing or no number:
                // only then is the record itself read.
                bool recordRead = record != nullptr || !haveChart;
                int flat = -1;            // whether the record holds no nested object (-1: not looked at yet)
                bool fieldsRead = false;  // fieldReader holds this row's fields
                // A scan of the text per field is cheaper than parsing the record for a few fields only (a
                // field missing from every record is scanned for in vain each time).
                if (!recordRead) {
                    std::size_t zeros = 0;
                    for (const auto& c : columns) zeros += chart[c.array] == 0;
                    if (zeros > kScannedFields && !rows->isNull(2)) {
                        if (!fieldReader) {
                            std::vector<std::string> fields;
                            for (const auto& c : columns) fields.emplace_back(c.field);
                            fieldReader.emplace(fields);
                        }
                        fieldsRead = fieldReader->read(rows->text(2));
                        if (!fieldsRead) {
                            recordRead = true;
                            record = parse(rows->text(2));
                        }
                    }
                }
                if (depth) {
                    appendNumber(buffer, (*d + depthOffset) * depthFactor);
                    buffer += separator;
                }
                if (las)
                    appendSeconds(buffer, *t);
                else
                    buffer += js::toIsoString(*t);
                for (std::size_t column = 0; column < columns.size(); ++column) {
                    const Column& c = columns[column];
                    buffer += separator;
                    std::optional<double> v;
                    const double stored = haveChart ? chart[c.array] : 0;
                    if (stored != 0) {
                        v = stored == kNull ? std::nullopt : std::optional<double>(stored);
                    } else {
                        // Most rows have only a few such fields: read them from the text, and parse the
                        // record only when that cannot tell.
                        std::optional<std::optional<double>> scanned;
                        if (fieldsRead) {
                            scanned = fieldReader->values()[column];
                        } else if (!recordRead && !rows->isNull(2)) {
                            const std::string_view text = rows->text(2);
                            if (flat < 0) flat = text.find('{', 1) == std::string_view::npos ? 1 : 0;
                            if (flat == 1) scanned = scanField(text, c.textKey);
                        }
                        if (scanned) {
                            v = *scanned;
                        } else {
                            if (!recordRead) {
                                recordRead = true;
                                if (!rows->isNull(2)) record = parse(rows->text(2));
                            }
                            v = record ? fieldValue(record->if_contains(c.field)) : std::nullopt;
                        }
                    }
                    if (v)
                        appendNumber(buffer, (*v + c.offset) * c.factor);
                    else
                        buffer += kNullText;
                }
                buffer += newline;
                ++written;
                if (buffer.size() >= kFlushBytes) flush();
            }
        } catch (const store::StoreError& e) {
            throw ExportError(std::string("cannot read the recorded data: ") + e.what());
        }
        return exhausted;
    }

    void flush() {
        file->write(buffer);
        buffer.clear();
    }
};

Exporter::Exporter(ExportRequest request) : impl_(std::make_unique<Impl>(std::move(request))) {}
Exporter::~Exporter() = default;

bool Exporter::step(std::size_t records) { return impl_->exhausted || impl_->step(records); }

void Exporter::finish() {
    while (!impl_->exhausted) impl_->step(4096);
    impl_->flush();
    impl_->rows.reset();
    impl_->file->commit();
}

std::size_t Exporter::total() const { return impl_->total; }
std::size_t Exporter::written() const { return impl_->written; }

std::size_t runExport(const ExportRequest& request,
                      const std::function<bool(std::size_t written, std::size_t total)>& progress) {
    Exporter exporter(request);
    do {
        if (progress && !progress(exporter.written(), exporter.total())) throw ExportError("cancelled");
    } while (!exporter.step(2048));
    exporter.finish();
    if (progress) progress(exporter.written(), exporter.total());
    return exporter.written();
}

}  // namespace farnook::exporting
