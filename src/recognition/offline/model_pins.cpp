/*
 * Compares a model file's SHA-256 with the one pinned for its name in the built-in table of pinned
 * model files.
 */
#include "recognition/offline/model_pins.h"

#include <algorithm>

#include "platform/content_hash.h"
#include "recognition/offline/pinned_model_files.h"

namespace idr::offline {

bool isPinnedModelFile(std::string_view name, std::string_view content) {
  const auto pin = std::find_if(kPinnedModelFiles.begin(), kPinnedModelFiles.end(),
                                [&](const PinnedModelFile& file) { return file.name == name; });
  // A name missing from the table returns false before any hashing, since && stops at the first
  // false operand.
  return pin != kPinnedModelFiles.end() && sha256Hex(content) == pin->sha256;
}

}  // namespace idr::offline
