#pragma once

#include "text/text.h"
#include "workflow/run_observer.h"

namespace idr {

struct UndoSummary {
  bool journalRead = false;  // false: no such journal, or not one this program wrote
  int undone = 0;            // changes reversed
  int left = 0;              // changes left as they are, each reported in the log
  Text journal;              // the journal that was undone
  Text undoJournal;          // the journal of this undo; empty when it changed nothing
};

// Reverses the changes of the run that wrote `journal`, last change first: renamed portraits get
// their old names back, copies the run made are removed (a copy it replaced comes back), shrunk
// cards get their originals back. Only a file still exactly as the run left it (same content,
// by its SHA-256) is touched; every change left alone gets a log line saying why. The undo keeps
// its own journal under `dataFolder`, so it can be undone in turn.
UndoSummary undoRun(const Text& journal, const Text& dataFolder, RunObserver& observer);

}  // namespace idr
