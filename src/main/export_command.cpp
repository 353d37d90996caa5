#include "main/export_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <boost/json/value.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "common/js_date.h"
#include "common/js_number.h"
#include "export/exporter.h"
#include "main/options.h"

namespace farnook {
namespace {

double parseTime(const std::string& text, const char* option) {
    auto t = js::parseIsoDate(text);
    if (!t) throw exporting::ExportError(std::string(option) + ": \"" + text + "\" is not an ISO-8601 date");
    return *t;
}

// The id as text, and as a number too when it reads as one: records carry a well id either way.
std::vector<boost::json::value> wellIdsOf(const std::string& text) {
    std::vector<boost::json::value> ids{boost::json::value(text)};
    if (text.find_first_not_of(" \t") != std::string::npos) {
        const double n = js::stringToNumber(text);
        if (std::isfinite(n)) ids.emplace_back(n);
    }
    return ids;
}

}  // namespace

int runExportCommand(int argc, char** argv) {
    std::string profile, well, from, to, format, params = "all", index = "time", output;
    bool metric = false;
    CLI::App app{
        "Writes recorded data of one well to a LAS 2.0 or CSV file. Times are ISO-8601 (a time without a"
        " zone is local time; end it with Z for UTC); both ends are included.",
        "farnook export"};
    app.add_option("--profile", profile, "Profile folder (default: the user's)");
    app.add_option("--well", well, "Well id")->required();
    app.add_option("--from", from, "First time, e.g. 2026-12-15T06:00:00Z")->required();
    app.add_option("--to", to, "Last time")->required();
    app.add_option("--format", format, "File format")->required()->check(CLI::IsMember({"las", "csv"}));
    app.add_option("--params", params, "Parameters by key (hook-load,pump-pressure) or \"all\"")
        ->capture_default_str();
    app.add_flag("--metric", metric, "Metric units (default: English, the values as recorded)");
    app.add_option("--index", index,
                   "LAS and CSV row index: time, or depth (a row each time the hole deepens)")
        ->capture_default_str()
        ->check(CLI::IsMember({"time", "depth"}));
    app.add_option("--output", output, "File to write (replaced if it exists)")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }

    exporting::ExportRequest request;
    try {
        request.profile = profile.empty() ? defaultProfile() : std::filesystem::path(profile);
        request.wellIds = wellIdsOf(well);
        request.fromMs = parseTime(from, "--from");
        request.toMs = parseTime(to, "--to");
        request.format = format == "las" ? exporting::ExportFormat::Las : exporting::ExportFormat::Csv;
        request.units = metric ? exporting::UnitSystem::Metric : exporting::UnitSystem::English;
        request.index = index == "depth" ? exporting::ExportIndex::Depth : exporting::ExportIndex::Time;
        request.parameters = exporting::parseParameterList(params);
        request.output = output;
    } catch (const exporting::ExportError& e) {
        std::cerr << "farnook export: " << e.what() << "\n\n" << app.help() << std::flush;
        return 2;
    }

    // Progress on a terminal only: scripts get the one summary line.
    const bool terminal = isatty(STDERR_FILENO);
    try {
        const std::size_t rows =
            exporting::runExport(request, [terminal](std::size_t done, std::size_t total) {
                if (terminal && total)
                    std::fprintf(stderr, "\rExporting: %zu of %zu records (%zu%%)", done, total,
                                 done * 100 / total);
                return true;
            });
        if (terminal) std::fputc('\n', stderr);
        std::cout << "Exported " << rows << (rows == 1 ? " row" : " rows") << " to " << output << std::endl;
        return 0;
    } catch (const exporting::ExportError& e) {
        if (terminal) std::fputc('\n', stderr);
        std::cerr << "farnook export: " << e.what() << std::endl;
        return 1;
    }
}

}  // namespace farnook
