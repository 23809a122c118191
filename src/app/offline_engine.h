#pragma once

#include "workflow/workflows.h"

namespace idr {

// The offline engine as the window uses it: its models are loaded once, by the first run or
// drop that reads with it (that takes about half a second, on the worker), and shared by every
// later one.
CardReaderFactory sharedOfflineReader();

// Whether the offline engine's models lie where the engine looks for them.
bool offlineModelsInstalled();

}  // namespace idr
