#pragma once

#include <optional>
#include <string>

#include "text/text.h"

namespace idr {

// A run the user may undo, or an undone run they may redo, in the words a question names it by.
struct RunOffer {
  Text journal;      // what undoRun is given: the run's journal, or the undo's to redo
  std::string time;  // when the run made its first change, UTC, "2026-12-12T16:05:09Z"
  Text folder;       // the folder that holds every person it changed
  int persons = 0;   // the person folders it changed
};

struct RunOffers {
  std::optional<RunOffer> undo;
  std::optional<RunOffer> redo;
};

// What the newest journal under `dataFolder` allows. A run's journal: its undo, while something
// it changed is still there. An undo's: redoing the run it undid (an undo of that undo), or
// finishing it when it was interrupted. A redo's (an undo of an undo): undoing the run again.
// Both name the run at the start of the chain.
RunOffers runOffers(const Text& dataFolder);

}  // namespace idr
