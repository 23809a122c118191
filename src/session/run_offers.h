#pragma once

#include <optional>
#include <string>

#include "text/text.h"

namespace idr {

// A run the user may undo, or an undone run they may redo, in the words a question names it by.
struct RunOffer {
  Text journal;      // the run's journal to undo, or the undo's to redo
  std::string time;  // when the run made its first change, UTC, "2026-12-12T16:05:09Z"
  Text folder;       // the folder that holds every person it changed
  int persons = 0;   // the person folders it changed
};

struct RunOffers {
  std::optional<RunOffer> undo;
  std::optional<RunOffer> redo;
};

// What plain undo and redo would act on now (newestUndoableRun, newestRedoableUndo), with the
// persons of the run each is about.
RunOffers runOffers(const Text& dataFolder);

}  // namespace idr
