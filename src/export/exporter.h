#pragma once
// Export of recorded records (playback_db_client) to a LAS 2.0 or CSV file, streamed: the database is read
// through a read-only connection in one read transaction (a recording process goes on writing beside it),
// rows are formatted into a buffer and written to a temporary file beside the chosen one, which takes the
// chosen name only when everything is on disk. docs/export.md describes the files.
#include <boost/json/value.hpp>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace farnook::exporting {

struct ExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class ExportFormat { Las, Csv };
enum class UnitSystem { English, Metric };  // English: the values as received
enum class ExportIndex { Time, Depth };     // Depth: one row each time the hole depth advances

struct ExportRequest {
    std::filesystem::path profile;
    // A record belongs to the well when its `well_id` strictly equals one of these (the command line gives
    // a numeric id both as text and as number).
    std::vector<boost::json::value> wellIds;
    double fromMs = 0;  // both ends included
    double toMs = 0;
    ExportFormat format = ExportFormat::Las;
    UnitSystem units = UnitSystem::English;
    ExportIndex index = ExportIndex::Time;
    std::vector<std::size_t> parameters;  // positions in kChartParameters, in the order of the columns
    std::filesystem::path output;
};

// "all", or parameter keys (hook-load) or their underscore forms (hook_load) separated by commas.
// Throws ExportError naming the unknown ones; an empty list is an error too.
std::vector<std::size_t> parseParameterList(std::string_view list);

// The parameters' position for their keys (or underscore forms); throws ExportError for unknown ones.
std::size_t parameterPosition(std::string_view key);

class Exporter {
public:
    // Opens the recorded data read-only, counts the records to write, creates the temporary file and writes
    // the header. Throws ExportError with a reason fit for the user.
    explicit Exporter(ExportRequest request);
    // Unless finish() succeeded, the temporary file is removed and nothing appears under the chosen name.
    ~Exporter();
    Exporter(const Exporter&) = delete;
    Exporter& operator=(const Exporter&) = delete;

    // Writes up to `records` more records; true once every record is written. Throws ExportError.
    bool step(std::size_t records);
    // Flushes and syncs the file and gives it the chosen name (replacing a file of that name).
    void finish();

    std::size_t total() const;    // records in the time range (depth index: rows to write)
    std::size_t written() const;  // rows written so far

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs a whole export; `progress(written, total)` is called now and then and may return false to cancel
// (the export then throws ExportError "cancelled"). Returns the number of rows written.
std::size_t runExport(const ExportRequest& request,
                      const std::function<bool(std::size_t written, std::size_t total)>& progress = {});

// The unit label as a LAS file carries it: ASCII without blanks (° becomes deg, ³ and ² become 3 and 2).
std::string lasUnit(std::string_view label);

}  // namespace farnook::exporting
