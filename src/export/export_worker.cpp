#include "export/export_worker.h"

#include <boost/asio/post.hpp>
#include <boost/json.hpp>
#include <cstdlib>

#include "common/js_date.h"
#include "common/log.h"

namespace farnook::exporting {
namespace json = boost::json;
namespace {

constexpr const char* kOrigin = "export_worker";
// Rows per slice: small enough that a cancel is taken within a few tens of milliseconds.
constexpr std::size_t kSliceRows = 1024;

std::string textOf(const json::object& o, const char* name) {
    const json::value* v = o.if_contains(name);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

double timeOf(const json::object& o, const char* name) {
    auto t = js::toDate(o.if_contains(name));
    if (!t) throw ExportError(std::string(name) + " is not a date");
    return *t;
}

}  // namespace

ExportRequest requestFromMessage(const json::value& data, const std::filesystem::path& profile) {
    const json::object* o = data.if_object();
    if (!o) throw ExportError("the export request is not an object");
    ExportRequest r;
    r.profile = profile;
    const json::value* well = o->if_contains("wellId");
    if (!well || well->is_null() || (well->is_string() && well->get_string().empty()))
        throw ExportError("no well to export (the dashboard has no well id yet)");
    r.wellIds = {*well};
    r.fromMs = timeOf(*o, "from");
    r.toMs = timeOf(*o, "to");
    const std::string format = textOf(*o, "format");
    if (format != "las" && format != "csv") throw ExportError("format must be las or csv");
    r.format = format == "las" ? ExportFormat::Las : ExportFormat::Csv;
    r.units = textOf(*o, "units") == "Metric" ? UnitSystem::Metric : UnitSystem::English;
    r.index = textOf(*o, "index") == "depth" ? ExportIndex::Depth : ExportIndex::Time;
    const json::value* parameters = o->if_contains("parameters");
    if (parameters && parameters->is_string()) {
        r.parameters = parseParameterList(parameters->get_string());
    } else if (parameters && parameters->is_array()) {
        std::string list;
        for (const auto& p : parameters->get_array())
            if (p.is_string()) list += std::string(p.get_string()) + ",";
        r.parameters = parseParameterList(list);
    } else {
        throw ExportError("no parameters to export");
    }
    std::string output = textOf(*o, "output");
    // The browser backend's page asks for a typed path, in which ~/ is the home folder.
    if (output.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (!home || !*home) throw ExportError("no home folder for " + output);
        output = std::string(home) + output.substr(1);
    }
    r.output = output;
    if (r.output.empty()) throw ExportError("no file to write");
    if (r.output.is_relative()) throw ExportError("the file must be given with its full path");
    return r;
}

void ExportWorker::message(workers::WorkerContext& context, const json::value& data) {
    const json::object* o = data.if_object();
    const std::string action = o ? textOf(*o, "action") : std::string();
    if (action == "cancel") {
        if (!exporter_) return;
        exporter_.reset();  // removes the unfinished file
        log::info(kOrigin, "export cancelled");
        context.postToPage(json::object{{"action", "cancelled"}});
        context.close();
        return;
    }
    if (action != "export" || exporter_) return;
    try {
        ExportRequest request = requestFromMessage(data, context.profile());
        log::info(kOrigin, "exporting to " + request.output.string());
        exporter_ = std::make_unique<Exporter>(std::move(request));
    } catch (const ExportError& e) {
        return fail(context, e.what());
    }
    context.postToPage(json::object{{"action", "progress"}, {"written", 0}, {"total", exporter_->total()}});
    boost::asio::post(context.io(), [this, &context] { runSlice(context); });
}

void ExportWorker::runSlice(workers::WorkerContext& context) {
    if (!exporter_) return;  // cancelled meanwhile
    try {
        if (!exporter_->step(kSliceRows)) {
            // Progress about every 2 % (and not for every slice of a small export).
            const std::size_t total = exporter_->total(), written = exporter_->written();
            if (written - reportedAt_ >= std::max<std::size_t>(total / 50, 1)) {
                reportedAt_ = written;
                context.postToPage(
                    json::object{{"action", "progress"}, {"written", written}, {"total", total}});
            }
            boost::asio::post(context.io(), [this, &context] { runSlice(context); });
            return;
        }
        exporter_->finish();
    } catch (const ExportError& e) {
        return fail(context, e.what());
    }
    const std::size_t written = exporter_->written();
    exporter_.reset();
    log::info(kOrigin, "exported " + std::to_string(written) + " rows");
    context.postToPage(json::object{{"action", "done"}, {"written", written}});
    context.close();
}

void ExportWorker::fail(workers::WorkerContext& context, const std::string& reason) {
    exporter_.reset();
    log::error(kOrigin, "export failed: " + reason);
    context.postToPage(json::object{{"action", "failed"}, {"reason", reason}});
    context.close();
}

}  // namespace farnook::exporting
