#pragma once

#include <cstdint>

#include "text/text.h"

namespace idr {

// Journals and the originals kept beside them hold ID numbers, names and portraits: they are
// kept as long as a run may still want undoing, then removed.

// What a clean-up removed.
struct JournalCleanup {
  int journals = 0;          // run and undo journals
  int keepFolders = 0;       // their folders of kept originals (also one whose journal is gone)
  bool clockBehind = false;  // `now` is before the newest journal's time: nothing was removed
};

// Removes from the data folder's journal folder the run and undo journals past keeping, each with
// its folder of kept originals (which may hold the only copy of a card photo, so no clock alone
// decides). A journal goes only when both its own checked start time and that of the journal
// made next after it (by sequence) are more than `keepDays` days before `now` (seconds since
// 1970): a run stays at least that long after a later one took its place, whatever the clock
// said when it was made. When `now` is before the newest journal's time, the clock is wrong now
// or was then: nothing is removed. A journal that cannot be checked, and a keep folder without a
// journal, go by their files' age. 0 days keeps everything. Links are never followed, and
// nothing but the journals' own names is touched.
JournalCleanup removeExpiredJournals(const Text& dataFolder, int keepDays, std::int64_t now);

}  // namespace idr
