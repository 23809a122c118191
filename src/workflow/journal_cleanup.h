#pragma once

#include <cstdint>

#include "text/text.h"

namespace idr {

// Journals and the originals kept beside them hold ID numbers, names and portraits: they are
// kept as long as a run may still want undoing, then removed.

// What a clean-up removed.
struct JournalCleanup {
  int journals = 0;     // run and undo journals
  int keepFolders = 0;  // their folders of kept originals (also one whose journal is gone)
};

// Removes from the data folder's journal folder every run or undo journal, and every folder of
// kept originals, last modified more than `keepDays` days before `now` (seconds since 1970); a
// journal's keep folder goes with it. 0 days keeps everything. Links are never followed, and
// nothing but the journals' own names is touched.
JournalCleanup removeExpiredJournals(const Text& dataFolder, int keepDays, std::int64_t now);

}  // namespace idr
