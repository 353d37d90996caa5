// Export of recorded data: records stored by the real recorder, exported by the real `farnook export`, read
// back by readers written by others (las-js, Python's csv module).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "common/js_date.h"
#include "export/exporter.h"
#include "export/unit_entries.h"
#include "store/record_stores.h"
#include "store/recorder.h"
#include "store_test_support.h"

namespace {

using namespace farnook;
namespace json = boost::json;
using testing_support::ProfileFixture;

struct ProgramRun {
    // Stays -1 for a program that did not exit by itself, for example one ended by a signal, so it
    // cannot be mistaken for an exit code.
    int status = -1;
    std::string out, err;
};

// Takes over the descriptor and closes it. Reading goes on until the end of the data; a read error
// ends the loop in the same way and returns what came so far.
std::string readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Runs a program to its end; stderr goes to a file so that neither pipe can fill up and stall it.
ProgramRun run(std::vector<std::string> argv) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    // mkstemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char errName[] = "/tmp/farnook-export-test-XXXXXX";
    const int err = mkstemp(errName);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err, 2);
        close(out[0]);
        close(out[1]);
        // The pointers refer to the strings in argv, which stay alive until execvp replaces the
        // process; the list must end with a null pointer.
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached when execvp fails. _exit skips the exit handlers and buffers copied from the
        // test process, and the caller sees status 127.
        _exit(127);
    }
    // The parent has to close its copy of the write end, or readAll would never see the end of the
    // output.
    close(out[1]);
    ProgramRun r;
    // Output is drained before waitpid. The other way round, a child that fills the pipe would
    // block on writing while the parent waits for it to end.
    r.out = readAll(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child wrote through the same open file, so the shared offset stands at the end of its
    // text and must go back to the start.
    lseek(err, 0, SEEK_SET);
    r.err = readAll(err);
    unlink(errName);
    return r;
}

constexpr double kStart = 1765792800000;  // 2025-12-15T10:00:00.000Z
// The number that stands for "no value" both in records and in exported files. Tests compare it as
// a number in LAS and as the exact text "-999.25" in CSV.
constexpr double kNull = -999.25;

// One recorded field of the test records and what every reader must find for it (nothing: the null value).
struct ValueCase {
    const char* parameter;  // parameter key
    const char* field;      // recorded field
    json::value stored;     // as the logger sent it (null here: the field is left out)
    std::optional<double> exported;
};

const std::vector<ValueCase>& valueCases() {
    // The order matters. Case i is exported as column i + 2, after time and hole depth, and the
    // Metric test picks hook load, mud temperature and weight on bit by their positions 0, 2 and
    // 3. Add new cases at the end.
    static const std::vector<ValueCase> cases = {
        {"hook-load", "hook_load", 250.5, 250.5},
        {"pump-pressure", "pump_pressure", "3100.25", 3100.25},    // numbers as text
        {"mud-temperature-in", "mud_temperature_in", 88.5, 88.5},  // converted with an offset in Metric
        {"weight-on-bit", "weight_on_bit", kNull, std::nullopt},   // the null value stays null in Metric
        {"gas-attenuation", "gas_attenuation", "N/A", std::nullopt},
        {"pit-3-volume", "pit_3_volume", 0, 0.0},                 // a real zero is no null
        {"pit-4-volume", "pit_4_volume", nullptr, std::nullopt},  // absent
        {"pit-5-volume", "pit_5_volume", "", std::nullopt},
        {"pit-6-volume", "pit_6_volume", " 12 ", 12.0},
        {"total-gas-sensor-1", "total_gas_sensor_1", "-999.25", std::nullopt},
        {"flow-in-annulus", "flow_in_annulus", 0.0001234, 0.0001234},
    };
    return cases;
}

std::string parameterList() {
    // Hole depth goes first, so that it lands in column 1, right after the time.
    std::string list = "hole-depth";
    for (const auto& c : valueCases()) list += std::string(",") + c.parameter;
    return list;
}

// Builds one record as a logger would send it. The row number is added to the plain numeric
// fields, so tests that want identical values in several records pass row 0 for all of them.
json::object wellRecord(const char* well, double ms, double depth, int row) {
    json::object r{
        {"well_id", well},    {"well_name", "Kora: North #7"},    {"company_name", "Tessaly Drilling"},
        {"company_id", "C1"}, {"timestamp", js::toIsoString(ms)}, {"measured_depth", depth}};
    for (const auto& c : valueCases()) {
        if (c.stored.is_null()) continue;
        // Numbers change from row to row so that rows cannot be mixed up.
        r[c.field] = c.stored.is_double() && c.stored.as_double() != kNull && c.stored.as_double() != 0
                         ? json::value(c.stored.as_double() + row)
                         : c.stored;
    }
    return r;
}

// Must follow the same rule as wellRecord: a stored double grows with the row, while text and zero
// do not. In row 3 hook load is 253.5, but pump pressure, sent as text, stays 3100.25. Nothing is
// returned where the export must show the null value.
std::optional<double> expected(const ValueCase& c, int row) {
    if (!c.exported) return std::nullopt;
    return c.stored.is_double() && *c.exported != 0 ? *c.exported + row : *c.exported;
}

const exporting::UnitEntry& unitOf(const char* entry) {
    const auto* e = exporting::findUnitEntry(entry);
    // Throwing here ends the test with the name of the entry, where a null pointer would crash the
    // whole test program.
    if (!e) throw std::runtime_error(std::string("no unit entry ") + entry);
    return *e;
}

// Depths of the test records: the hole deepens, stands still, deepens again.
constexpr double kDepths[] = {1000.5, 1001.0, 1001.0, 1000.9, 1002.25, 1003.0};
// Must not exceed the number of entries in kDepths, which is indexed by row. Several tests also
// rely on its value, such as the one that looks for "Exported 6 rows".
constexpr int kRows = 6;

// Gives each test a profile with six known records of W-7, plus records that the usual export must
// leave out. The output folder is made inside the profile.
struct ExportFiles : ProfileFixture {
    std::filesystem::path out = profile / "out";

    void SetUp() override {
        std::filesystem::create_directories(out);
        boost::asio::io_context io;
        store::Recorder recorder(profile, io, std::chrono::milliseconds(0));
        // If the start of the range were not exact, this record would become a seventh row and
        // shift STRT and every row check.
        recorder.record(wellRecord("W-7", kStart - 1, 999, 0));  // a millisecond too early
        for (int i = 0; i < kRows; ++i) {
            // a quarter second into each second: milliseconds must survive
            recorder.record(wellRecord("W-7", kStart + i * 1000 + 250, kDepths[i], i));
            // W-8 has the same times as W-7, so the time range cannot keep it out; that takes the
            // filter on the well id.
            recorder.record(wellRecord("W-8", kStart + i * 1000 + 250, 5000, i));  // another well
        }
    }

    // Writes to "well." plus the format in the output folder. The range covers one minute from
    // kStart, and the last test record lies at 10:00:05.250, well inside it. Extra options go at
    // the end of the command line.
    ProgramRun exportWith(const std::string& format, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {FARNOOK_BINARY, "export",
                                         "--profile",    profile.string(),
                                         "--well",       "W-7",
                                         "--from",       "2025-12-15T12:00:00+02:00",  // 10:00 UTC
                                         "--to",         "2025-12-15T10:01:00Z",
                                         "--format",     format,
                                         "--params",     parameterList(),
                                         "--output",     (out / ("well." + format)).string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return run(argv);
    }

    // The first hour of the test day of one well, every test parameter, as CSV.
    ProgramRun exportHourAsCsv(const std::string& well, const std::filesystem::path& file) {
        return run({FARNOOK_BINARY, "export", "--profile", profile.string(), "--well", well, "--from",
                    "2025-12-15T10:00:00Z", "--to", "2025-12-15T11:00:00Z", "--format", "csv", "--params",
                    parameterList(), "--output", file.string()});
    }

    json::value readLas(const std::filesystem::path& file) {
        ProgramRun r = run({"node", std::string(FARNOOK_SOURCE_DIR) + "/tests/cpp/readers/read_las.mjs",
                            std::string(FARNOOK_SOURCE_DIR) + "/ui", file.string()});
        // A failed check here does not stop the helper. If the reader printed no JSON, the parse
        // below throws and ends the test, with the reader's error text already reported.
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }

    json::value readCsv(const std::filesystem::path& file) {
        ProgramRun r = run(
            {"python3", std::string(FARNOOK_SOURCE_DIR) + "/tests/cpp/readers/read_csv.py", file.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }

    // Lists everything in the output folder, so temporary files show up too. Directory order is
    // not defined, so compare the result with at most one name or sort it first.
    std::vector<std::string> leftovers() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(out)) names.push_back(e.path().filename());
        return names;
    }
};

// Gives strings without the quotes that serialize would add, so that text and other JSON values
// can be compared with plain text.
std::string str(const json::value& v) {
    return v.is_string() ? std::string(v.get_string()) : json::serialize(v);
}

// Takes cells that arrive as text as well as real JSON numbers. Text that does not start with a
// number makes stod throw, which fails the test.
double number(const json::value& v) {
    return v.is_string() ? std::stod(std::string(v.as_string())) : v.to_number<double>();
}

TEST_F(ExportFiles, LasIsReadBackByLasJsWithCurvesUnitsWellAndValues) {
    ProgramRun r = exportWith("las");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Exported 6 rows"), std::string::npos) << r.out;
    json::object las = readLas(out / "well.las").as_object();

    EXPECT_EQ(las["version"], 2);
    EXPECT_EQ(las["wrap"], false);
    auto well = [&](const char* m) { return std::string(las["well"].at(m).at("value").as_string()); };
    // The index is in seconds with three decimals: kStart + 250 ms gives 1765792800.250, and the
    // sixth row, five seconds later, gives STOP. Records one second apart give the STEP of 1.000.
    EXPECT_EQ(well("STRT"), "1765792800.250");
    EXPECT_EQ(well("STOP"), "1765792805.250");
    EXPECT_EQ(well("STEP"), "1.000");
    EXPECT_EQ(well("NULL"), "-999.25");
    EXPECT_EQ(well("UWI"), "W-7");
    EXPECT_EQ(well("WELL"), "Kora- North #7");  // a colon would end the value for LAS readers
    EXPECT_EQ(well("COMP"), "Tessaly Drilling");
    EXPECT_EQ(well("DATE"), "2025-12-15");

    const json::array& header = las["header"].as_array();
    // The two extra columns are time and hole depth, so the 11 cases make 13 columns.
    ASSERT_EQ(header.size(), valueCases().size() + 2);
    EXPECT_EQ(str(header[0]), "TIME");
    EXPECT_EQ(str(header[1]), "HOLE_DEPTH");
    const json::object& curves = las["curves"].as_object();
    EXPECT_EQ(str(curves.at("TIME").at("unit")), "s");
    EXPECT_EQ(str(curves.at("HOLE_DEPTH").at("unit")), std::string(unitOf("measured_depth").english));
    EXPECT_EQ(str(curves.at("HOLE_DEPTH").at("description")), "Hole Depth");
    EXPECT_EQ(str(curves.at("HOOK_LOAD").at("unit")), "klb");
    EXPECT_EQ(str(curves.at("HOOK_LOAD").at("description")), "Hook Load");
    // Compared after lasUnit, because a temperature label may hold a degree sign, which a LAS file
    // gets as plain ASCII.
    EXPECT_EQ(str(curves.at("MUD_TEMPERATURE_IN").at("unit")),
              exporting::lasUnit(unitOf("mud_temperature_in").english));
    // The description is the parameter's display name and cannot be derived from the mnemonic:
    // here the sensor number is missing from it.
    EXPECT_EQ(str(curves.at("TOTAL_GAS_SENSOR_1").at("description")), "Total Gas");

    const json::array& data = las["data"].as_array();
    ASSERT_EQ(data.size(), static_cast<std::size_t>(kRows));
    for (int row = 0; row < kRows; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const json::array& values = data[row].as_array();
        ASSERT_EQ(values.size(), header.size());
        EXPECT_DOUBLE_EQ(number(values[0]), (kStart + row * 1000 + 250) / 1000);
        // With a time index, rows where the hole does not deepen stay in: row 2 repeats 1001.0 and
        // row 3 goes back to 1000.9.
        EXPECT_DOUBLE_EQ(number(values[1]), kDepths[row]);
        for (std::size_t i = 0; i < valueCases().size(); ++i) {
            const auto& c = valueCases()[i];
            SCOPED_TRACE(c.parameter);
            // The LAS reader is expected to hand over nulls as the number itself, so a missing
            // value is checked as -999.25.
            EXPECT_DOUBLE_EQ(number(values[i + 2]), expected(c, row).value_or(kNull));
        }
    }
}

TEST_F(ExportFiles, CsvIsReadBackByPythonCsvInUtcWithTheNullValue) {
    ProgramRun r = exportWith("csv");
    ASSERT_EQ(r.status, 0) << r.err;
    json::object csv = readCsv(out / "well.csv").as_object();
    const json::array& header = csv["header"].as_array();
    ASSERT_EQ(header.size(), valueCases().size() + 2);
    EXPECT_EQ(str(header[0]), "Time (UTC)");
    EXPECT_EQ(str(header[1]), "Hole Depth (" + std::string(unitOf("measured_depth").english) + ")");
    EXPECT_EQ(str(header[2]), "Hook Load (klb)");
    EXPECT_EQ(str(header[3]), "Pump Pressure (psi)");

    const json::array& rows = csv["rows"].as_array();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    for (int row = 0; row < kRows; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const json::array& cells = rows[row].as_array();
        // Row 1 must read 2025-12-15T10:00:01.250Z: the milliseconds are kept, and the time is in
        // UTC whatever the zone of the machine.
        EXPECT_EQ(str(cells[0]), js::toIsoString(kStart + row * 1000 + 250));
        EXPECT_DOUBLE_EQ(number(cells[1]), kDepths[row]);
        for (std::size_t i = 0; i < valueCases().size(); ++i) {
            const auto& c = valueCases()[i];
            SCOPED_TRACE(c.parameter);
            // Null cells are compared as text, so another spelling of the same number, such as
            // -999.250, would fail.
            if (expected(c, row))
                EXPECT_DOUBLE_EQ(number(cells[i + 2]), *expected(c, row));
            else
                EXPECT_EQ(str(cells[i + 2]), "-999.25");
        }
    }
}

TEST_F(ExportFiles, MetricTakesThePagesUnitTableAndKeepsNulls) {
    ProgramRun r = exportWith("csv", {"--metric"});
    ASSERT_EQ(r.status, 0) << r.err;
    json::object csv = readCsv(out / "well.csv").as_object();
    const json::array& header = csv["header"].as_array();
    // Row 2 is used throughout this test: depth 1001.0, hook load 250.5 + 2 = 252.5 and mud
    // temperature 88.5 + 2 = 90.5 before conversion.
    const json::array& cells = csv["rows"].as_array()[2].as_array();
    const auto& depth = unitOf("measured_depth");
    EXPECT_EQ(str(header[1]), "Hole Depth (" + std::string(depth.metric) + ")");
    // The offset is added before the factor is applied, the order that Fahrenheit to Celsius
    // needs. Swapping the two would go unnoticed for units whose offset is zero, which is why mud
    // temperature is among the checked columns.
    EXPECT_DOUBLE_EQ(number(cells[1]), (kDepths[2] + depth.offset) * depth.factor);
    struct Converted {
        std::size_t column;  // in valueCases()
        const char* entry;
        const char* longName;
    };
    for (auto [column, entry, longName] :
         {Converted{0, "hook_load", "Hook Load"}, Converted{2, "mud_temperature_in", "Mud Temperature In"}}) {
        SCOPED_TRACE(entry);
        const auto& unit = unitOf(entry);
        EXPECT_EQ(str(header[column + 2]), std::string(longName) + " (" + std::string(unit.metric) + ")");
        EXPECT_DOUBLE_EQ(number(cells[column + 2]),
                         (*expected(valueCases()[column], 2) + unit.offset) * unit.factor);
    }
    EXPECT_EQ(str(cells[3 + 2]), "-999.25");  // weight on bit: null, not a converted null
}

TEST_F(ExportFiles, DepthIndexHasOneRowEachTimeTheHoleDeepens) {
    ProgramRun r = exportWith("las", {"--index", "depth"});
    ASSERT_EQ(r.status, 0) << r.err;
    json::object las = readLas(out / "well.las").as_object();
    EXPECT_EQ(str(las["header"].as_array()[0]), "DEPT");
    EXPECT_EQ(str(las["header"].as_array()[1]), "TIME");
    // STRT and STOP now hold depths instead of times, and the time moves to the second column.
    EXPECT_EQ(std::string(las["well"].at("STRT").at("value").as_string()), "1000.5");
    EXPECT_EQ(std::string(las["well"].at("STOP").at("value").as_string()), "1003.0");
    std::vector<double> depths;
    for (const auto& row : las["data"].as_array()) depths.push_back(number(row.as_array()[0]));
    // A row is kept when it is deeper than all rows before it. Of the six depths, the second
    // 1001.0 (standing still) and 1000.9 (shallower) are dropped, which leaves four.
    EXPECT_EQ(depths, (std::vector<double>{1000.5, 1001.0, 1002.25, 1003.0}));
}

TEST_F(ExportFiles, ANumericWellIdMatchesTextAndNumberIds) {
    boost::asio::io_context io;
    store::Recorder recorder(profile, io, std::chrono::milliseconds(0));
    json::object asNumber = wellRecord("x", kStart + 10000, 2000, 0),
                 asText = wellRecord("x", kStart + 11000, 2001, 0);
    // One id is stored as a number and the other as text. The command line can give 42 just as
    // text, so an export that compared types strictly would find one row instead of two.
    asNumber["well_id"] = 42;
    asText["well_id"] = "42";
    recorder.record(asNumber);
    recorder.record(asText);
    ProgramRun r = run({FARNOOK_BINARY, "export", "--profile", profile.string(), "--well", "42", "--from",
                        "2025-12-15T10:00:00Z", "--to", "2025-12-15T11:00:00Z", "--format", "csv", "--params",
                        "hole_depth", "--output", (out / "w42.csv").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readCsv(out / "w42.csv").at("rows").as_array().size(), 2u);
}

// Fields are read from the stored text where that is safe; a record with a nested value is parsed whole. Both
// give the same values.
TEST_F(ExportFiles, RecordsWithNestedValuesGiveTheSameValues) {
    boost::asio::io_context io;
    store::Recorder recorder(profile, io, std::chrono::milliseconds(0));
    // Both records use row 0 and the same depth, so their values may differ in nothing but the
    // time. That is why the comparison below starts at column 1.
    json::object flat = wellRecord("N-1", kStart, 100, 0), nested = wellRecord("N-1", kStart + 1000, 100, 0);
    // The inner keys carry the names of real fields. A search through the text that ignored
    // nesting would give 77 for pit 4, which this record lacks, or 1 instead of 250.5 for hook
    // load.
    nested["rig_activity_text"] = json::object{{"pit_4_volume", 77}, {"hook_load", 1}};
    recorder.record(flat);
    recorder.record(nested);
    ProgramRun r = exportHourAsCsv("N-1", out / "n.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const json::value csv = readCsv(out / "n.csv");
    const json::array& rows = csv.at("rows").as_array();
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 1; i < rows[0].as_array().size(); ++i) {
        SCOPED_TRACE(str(csv.at("header").as_array()[i]));
        EXPECT_EQ(str(rows[0].as_array()[i]), str(rows[1].as_array()[i]));
        if (i >= 2) {
            const auto& c = valueCases()[i - 2];
            // Equal rows alone could be equally wrong, so this also checks that the null value
            // appears exactly in the columns whose case has no exported value.
            EXPECT_EQ(str(rows[1].as_array()[i]) == "-999.25", !c.exported);
        }
    }
}

// The reader expects a logger's keys in the order of its last record; records in another order, or with a
// key more at the front, must give the same values.
TEST_F(ExportFiles, RecordsWithKeysInAnotherOrderGiveTheSameValues) {
    boost::asio::io_context io;
    store::Recorder recorder(profile, io, std::chrono::milliseconds(0));
    const json::object first = wellRecord("K-1", kStart, 100, 0);
    // The object keeps keys in the order they were inserted, so filling it from the back really
    // stores the fields in reverse, and the extra key really comes first.
    json::object reversed, shifted{{"a_new_field", 1}};
    std::vector<std::pair<std::string, json::value>> members;
    for (const auto& m : first) members.emplace_back(m.key(), m.value());
    for (auto it = members.rbegin(); it != members.rend(); ++it) reversed[it->first] = it->second;
    for (const auto& [key, value] : members) shifted[key] = value;
    // Assigning to a key that exists replaces its value in place, so the key order built above is
    // kept while each record gets its own time.
    reversed["timestamp"] = js::toIsoString(kStart + 1000);
    shifted["timestamp"] = js::toIsoString(kStart + 2000);
    recorder.record(first);
    recorder.record(reversed);
    recorder.record(shifted);
    ProgramRun r = exportHourAsCsv("K-1", out / "k.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const json::value csv = readCsv(out / "k.csv");
    const json::array& rows = csv.at("rows").as_array();
    ASSERT_EQ(rows.size(), 3u);
    // Starts after time and depth, since column i belongs to case i - 2 and the times differ on
    // purpose.
    for (std::size_t i = 2; i < rows[0].as_array().size(); ++i) {
        const auto& c = valueCases()[i - 2];
        SCOPED_TRACE(str(csv.at("header").as_array()[i]));
        for (const auto& row : rows) {
            if (const auto want = expected(c, 0))
                EXPECT_DOUBLE_EQ(number(row.as_array()[i]), *want);
            else
                EXPECT_EQ(str(row.as_array()[i]), "-999.25");
        }
    }
}

// Failures say why, exit non-zero and leave nothing under the chosen name (nor a temporary file).
TEST_F(ExportFiles, FailuresSayWhyAndLeaveNoFile) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        int status;
        const char* says;
    };
    const std::string p = profile.string(), missing = (profile / "nothing").string();
    // Builds a command line that is right except for what a case changes. The end of the range is
    // fixed at 11:00, so a start at 12:00 runs backwards and one at 10:30 falls after the last
    // record.
    auto argv = [&](std::string profileDir, std::string output, std::string params, std::string from) {
        return std::vector<std::string>{
            FARNOOK_BINARY, "export", "--profile", profileDir, "--well",
            "W-7",          "--from", from,        "--to",     "2025-12-15T11:00:00Z",
            "--format",     "las",    "--params",  params,     "--output",
            output};
    };
    const std::string target = (out / "kept.las").string();
    // The table also fixes the exit codes: 2 where an argument cannot be understood, such as an
    // unknown parameter or a bad time, and 1 where the export itself cannot be done.
    const std::vector<Case> cases = {
        {"folder missing", argv(p, (out / "no" / "such.las").string(), "all", "2025-12-15T10:00:00Z"), 1,
         "No such file or directory"},
        {"unknown parameter", argv(p, target, "hook-load,nonsense", "2025-12-15T10:00:00Z"), 2,
         "unknown parameter: nonsense"},
        {"bad time", argv(p, target, "all", "yesterday"), 2, "\"yesterday\" is not an ISO-8601 date"},
        {"range backwards", argv(p, target, "all", "2025-12-15T12:00:00Z"), 1, "ends before it starts"},
        {"no recorded data", argv(missing, target, "all", "2025-12-15T10:00:00Z"), 1, "no recorded data"},
        {"nothing in the range", argv(p, target, "all", "2025-12-15T10:30:00Z"), 1,
         "no records of well W-7 between 2025-12-15T10:30:00.000Z and 2025-12-15T11:00:00.000Z"},
    };
    // The target exists before the first run, so a failed export must neither empty nor replace
    // it. A program that opened its output file before checking the request would lose the word
    // "kept".
    std::ofstream(target) << "kept";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun r = run(c.argv);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        std::ifstream kept(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
        // Checked after each case, so a temporary file is reported under the case that left it
        // behind.
        EXPECT_EQ(leftovers(), std::vector<std::string>{"kept.las"});
    }
    EXPECT_FALSE(std::filesystem::exists(missing));  // a reader creates no profile
}

TEST_F(ExportFiles, CancelledExportLeavesNoFile) {
    exporting::ExportRequest request;
    request.profile = profile;
    request.wellIds = {json::value("W-7")};
    request.fromMs = kStart;
    request.toMs = kStart + 60000;
    request.parameters = exporting::parseParameterList("all");
    request.output = out / "cancelled.las";
    // A progress callback that returns false cancels the export, and runExport reports that by
    // throwing ExportError rather than by returning normally.
    EXPECT_THROW(exporting::runExport(request, [](std::size_t, std::size_t) { return false; }),
                 exporting::ExportError);
    EXPECT_TRUE(leftovers().empty());
    // Dropped half-way by its owner (a closed window): the same.
    {
        // The inner block matters: the exporter must be destroyed before the folder is listed,
        // because its destructor is what has to remove the unfinished file.
        exporting::Exporter exporter(request);
        exporter.step(2);
    }
    EXPECT_TRUE(leftovers().empty());
}

// The export reads one snapshot through a read-only connection while the recorder keeps writing.
TEST_F(ExportFiles, ExportsWhileARecorderWrites) {
    std::atomic<bool> stop = false;
    std::atomic<int> recorded = 0;
    std::thread writer([&] {
        // The writer thread has its own io_context and recorder; the two atomics are what it
        // shares with the test thread.
        boost::asio::io_context io;
        store::Recorder recorder(profile, io, std::chrono::milliseconds(0));
        // The counter goes up after record has returned, so it counts records already handed over.
        // The test waits for 50 of them before it starts the export.
        for (int i = 0; !stop; ++i, ++recorded)
            recorder.record(wellRecord("W-7", kStart + 100000 + i * 1000.0, 3000 + i, i));
    });
    while (recorded < 50) std::this_thread::yield();
    ProgramRun r = run({FARNOOK_BINARY, "export", "--profile", profile.string(), "--well", "W-7", "--from",
                        "2025-12-15T10:00:00Z", "--to", "2025-12-16T10:00:00Z", "--format", "csv", "--params",
                        "all", "--output", (out / "live.csv").string()});
    // Stop and join come before the ASSERT, which returns from the test when it fails. Destroying
    // a thread that is still joinable would end the whole program.
    stop = true;
    writer.join();
    ASSERT_EQ(r.status, 0) << r.err;
    const json::value csv = readCsv(out / "live.csv");
    const json::array& rows = csv.at("rows").as_array();
    // The 6 records of SetUp and the 50 written before the start must be there, so at least 56
    // rows. How many later ones get in depends on timing, hence a range and no exact number.
    EXPECT_GE(rows.size(), static_cast<std::size_t>(kRows + 50));
    // The counter is read after the join, so it covers all records of the writer and is a true
    // upper bound.
    EXPECT_LE(rows.size(), static_cast<std::size_t>(kRows + recorded));
    // ISO times of equal length sort as text in time order. The strict comparison also catches a
    // row that is exported twice.
    for (std::size_t i = 1; i < rows.size(); ++i)  // whole rows, in time order
        EXPECT_LT(str(rows[i - 1].as_array().at(0)), str(rows[i].as_array().at(0))) << "row " << i;
    // The newest row is the one most likely to be cut short while writing goes on, so it must have
    // every chart column plus the time.
    EXPECT_EQ(rows.back().as_array().size(), store::kChartArrayCount + 1);
}

TEST(ExportParameters, ListsTakeKeysUnderscoreFormsAndAll) {
    EXPECT_EQ(exporting::parseParameterList("all").size(), store::kChartArrayCount);
    // The dash and underscore forms name the same parameter, blanks around a name are ignored, and
    // a repeated name counts once: three entries give two indexes.
    EXPECT_EQ(exporting::parseParameterList("hook-load, hook_load ,pump-pressure"),
              (std::vector<std::size_t>{1, 2}));
    EXPECT_THROW(exporting::parseParameterList(""), exporting::ExportError);
    // Caught by hand to check the whole message: all unknown names are gathered into one error,
    // with the plural "parameters" for more than one.
    try {
        exporting::parseParameterList("hook-load,x,y");
        FAIL();
    } catch (const exporting::ExportError& e) {
        EXPECT_STREQ(e.what(), "unknown parameters: x, y");
    }
}

TEST(ExportParameters, LasUnitsAreAsciiWithoutBlanks) {
    struct Case {
        const char* label;
        const char* las;
    };
    // The degree sign may stand before or after the letter and becomes "deg" in front of it;
    // raised digits become plain ones. A blank turns into an underscore, because the unit in a LAS
    // header line ends at the first blank.
    for (auto [label, las] :
         {Case{"°F", "degF"}, Case{"F°", "degF"}, Case{"F°/ft", "degF/ft"}, Case{"C°/m", "degC/m"},
          Case{"m³", "m3"}, Case{"kW/m²", "kW/m2"}, Case{"g/cc", "g/cc"}, Case{"", ""}, Case{"a b", "a_b"}}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(exporting::lasUnit(label), las);
    }
}

}  // namespace
