#pragma once

#include <optional>
#include <string>

#include "text/text.h"

namespace idr {

// The run that undo would reverse, in the words the window shows it with.
struct UndoableRun {
  Text journal;
  std::string time;  // when its first change was made, UTC, "2026-12-12T16:05:09Z"
  Text folder;       // the folder that holds every person it changed
  int changes = 0;
};

// What a plain undo would act on (journalToUndo): the newest run not undone, or an undo that was
// interrupted, when something of the run is still there to be put back; nothing otherwise.
std::optional<UndoableRun> newestUndoableRun(const Text& dataFolder);

// What a plain redo would act on (journalToRedo): the newest undo whose run is still undone;
// `folder`, `time` and `changes` are those of the run. Nothing when there is none.
std::optional<UndoableRun> newestRedoableUndo(const Text& dataFolder);

}  // namespace idr
