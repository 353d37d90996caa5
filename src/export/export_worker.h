#pragma once
// The "export" worker: one export per worker, in slices on the worker's loop so that a cancel (or the
// page's terminate) is taken between slices. docs/export.md gives its messages.
#include <boost/json/value.hpp>
#include <memory>

#include "export/exporter.h"
#include "workers/worker.h"

namespace farnook::exporting {

// The request of a page message {wellId, from, to, format, units, index, parameters, output}; the profile
// is the process's. Throws ExportError naming what is wrong.
ExportRequest requestFromMessage(const boost::json::value& data, const std::filesystem::path& profile);

class ExportWorker final : public workers::Worker {
public:
    void message(workers::WorkerContext& context, const boost::json::value& data) override;

private:
    void runSlice(workers::WorkerContext& context);
    void fail(workers::WorkerContext& context, const std::string& reason);

    std::unique_ptr<Exporter> exporter_;
    std::size_t reportedAt_ = 0;
};

}  // namespace farnook::exporting
