#pragma once

#include <string_view>

namespace idr::offline {

// Whether `content` is the model file `name` exactly as scripts/fetch-models makes it: its
// SHA-256 is the one pinned for that name in data/models/SHA256SUMS, built into the program. A
// name without a pinned value never matches, so no file is trusted unchecked.
bool isPinnedModelFile(std::string_view name, std::string_view content);

}  // namespace idr::offline
