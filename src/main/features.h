#pragma once
// Where the program is put together: the runtime layers (workers/, bridge/) know no feature, so the
// features' worker kinds and the bridge operations that reach a feature are registered here.
#include "bridge/bridge.h"
#include "workers/worker_runtime.h"

namespace farnook {

// Every worker kind the pages can start, by name (docs/workers.md).
void registerBuiltInWorkers();

// The bridge operations that reach a feature: store.record (docs/bridge.md).
void addFeatureOperations(bridge::Bridge& bridge, workers::WorkerRuntime& workers);

}  // namespace farnook
