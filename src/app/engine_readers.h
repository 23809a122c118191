#pragma once

#include <map>

#include "workflow/card_engines.h"
#include "workflow/workflows.h"

namespace idr {

// The readers of the engines installed here, as the window uses them. An engine that reads on
// this machine is loaded once, by the first run or drop that reads with it (that takes about
// half a second, on the worker), and shared by every later one; one that reads on the service
// gets a reader for each run, from its keys and limit.
std::map<CardEngine, CardReaderFactory> installedEngineReaders();

}  // namespace idr
