#pragma once

#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Paths are 936 texts; they are converted to the file system's encoding inside these calls.

// True when the path names an existing entry that is not a directory. An empty path is no file.
bool fileExists(const Text& path);

// The whole content of the file; empty when it cannot be read.
Bytes readWholeFile(const Text& path);

// Writes `data` to a new file in the destination's folder and renames it over the destination,
// so a crash, a full disk or a failed write never leaves a truncated file behind. False (and
// the destination untouched) on any failure.
bool writeFileAtomically(const Text& path, const Bytes& data);

}  // namespace idr
