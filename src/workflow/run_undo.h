#pragma once

#include <vector>

#include "text/text.h"
#include "workflow/run_journal.h"
#include "workflow/run_observer.h"
#include "workflow/run_options.h"

namespace idr {

// Why a journal was not undone at all.
enum class UndoProblem {
  none,
  missing,       // no such journal
  notAJournal,   // not a journal of this program
  notAuthentic,  // its check fails (written or changed by someone else): nothing was touched
  noKey,         // the key that checks journals is gone: nothing can be checked, nothing touched
  firstFormat,   // a journal of the first format, which carries no check, and none was asked for
  tooLarge,      // larger than any journal this program writes: not read
};

struct UndoOptions {
  FirstFormatJournals firstFormat = FirstFormatJournals::refuse;
  ChangeHooks hooks;  // for tests: moments to act at
};

// A portrait that got its old name back: absolute paths without links, as the journal has them.
struct RenamedBack {
  Text from;
  Text to;
};

struct UndoSummary {
  bool journalRead = false;  // false: see `problem`
  UndoProblem problem = UndoProblem::none;
  bool finishing = false;                // an undo that had been interrupted was finished
  JournalKind kind = JournalKind::undo;  // what this was: an undo, or a redo (an undo's undo)
  int undone = 0;                        // changes reversed
  int left = 0;                          // changes left as they are, each reported in the log
  Text journal;                          // the journal that was undone
  Text undoJournal;                      // the journal of this undo; empty when it changed nothing
  std::vector<RenamedBack> renamedBack;  // so that a list of the files can follow
};

// Reverses the changes of the run that wrote `journal`, last change first: renamed portraits get
// their old names back, copies the run made are removed (a copy it replaced comes back), shrunk
// cards get their originals back. Only a file still exactly as the run left it (same content,
// by its SHA-256) is touched, only inside the run's folders, each held (see HeldFolder) from
// the check of a file's content to its change, and never through a link; every
// change left alone, and every damaged journal line, gets a log line saying why. A change the
// run announced but may not have made is decided by the files' contents. The undo keeps its own
// journal under `dataFolder`, so it can be undone in turn (the undo of an undo is a redo: the
// run's changes are made again); given the journal of an undo or redo that was interrupted, it
// finishes that one instead, the originals it kept before the interruption included.
UndoSummary undoRun(const Text& journal, const Text& dataFolder, RunObserver& observer,
                    const UndoOptions& options = {});

}  // namespace idr
