#pragma once

#include <cstdint>
#include <optional>

#include "text/text.h"

namespace idr {

// The folders that hold ID data (the copies, the journals, the kept originals): made for their
// owner alone, and removed whole once they have been kept long enough.

// Creates the folder and any missing parents for the owner alone, from the moment each exists
// (no window in which others may list it); folders that exist already are left as they are.
// True when the folder exists afterwards.
bool createPrivateFolders(const Text& path);

// When the entry itself was last modified (a link's own time, not its target's), in seconds
// since 1970; nothing when there is no such entry.
std::optional<std::int64_t> entryModifiedSeconds(const Text& path);

// Removes a folder with everything in it. A link inside is removed as a link, never followed;
// a path that is itself a link, or no folder, is left alone. True when the folder is gone.
bool removeFolderTree(const Text& path);

}  // namespace idr
