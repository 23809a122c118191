#pragma once

#include "text/text.h"

namespace idr {

// Paths are texts, converted exactly to the file system's encoding inside these calls.

enum class RenameOutcome { renamed, targetExists, sourceMissing, failed };

// Moves a file to a new name in one step and never replaces: when the new name is taken, both
// names stay as they were.
RenameOutcome renameWithoutReplacing(const Text& from, const Text& to);

// Copies a regular file, replacing the destination in one step (a new file beside it reaches the
// disk, then is renamed over it), so the destination is either the old file or the whole copy.
// False when the source cannot be read or the destination folder does not exist.
bool copyFileReplacing(const Text& from, const Text& to);

// Copies a file to a name that must be free: the whole copy appears at once under that name, or
// nothing does.
bool copyFileWithoutReplacing(const Text& from, const Text& to);

// Moves a file to a free name, also onto another file system (then as a copy and a removal).
bool moveFileWithoutReplacing(const Text& from, const Text& to);

// True when the path names an existing folder.
bool folderExists(const Text& path);

// Creates the folder and any missing parents; true when it exists afterwards.
bool createFolders(const Text& path);

}  // namespace idr
