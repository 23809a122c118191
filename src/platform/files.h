#pragma once

#include <cstddef>

#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Paths are 936 texts; they are converted to the file system's encoding inside these calls.

// True when the path names an existing entry that is not a directory. An empty path is no file.
bool fileExists(const Text& path);

// The whole content of a regular file; empty when it cannot be read (devices, pipes and folders
// are not read).
Bytes readWholeFile(const Text& path);

// The first `limit` bytes of a regular file (fewer when it is shorter); empty on failure.
Bytes readFileStart(const Text& path, std::size_t limit);

// Writes `data` to a new file in the destination's folder and renames it over the destination,
// so a crash, a full disk or a failed write never leaves a truncated file behind. False (and
// the destination untouched) on any failure.
bool writeFileAtomically(const Text& path, const Bytes& data);

}  // namespace idr
