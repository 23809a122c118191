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

// The newest journal under the data folder when it is a run's (not an undo's) and something it
// changed is still there to be put back; nothing otherwise.
std::optional<UndoableRun> newestUndoableRun(const Text& dataFolder);

}  // namespace idr
