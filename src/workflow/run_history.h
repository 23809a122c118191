#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/text.h"
#include "workflow/run_journal.h"

namespace idr {

// The runs, undos and redos of the data folder in the order they were made: by the sequence each
// journal carries under its check, never by a clock or a file name (a clock may have been wrong,
// a name can be changed). Journals of the second format, which carry no sequence, come before
// every later one, in the order of their checked times.

// One journal as `undo --list` shows it.
struct JournalListing {
  Text path;
  JournalKind kind = JournalKind::run;
  std::string time;
  std::uint64_t sequence = 0;
  Text root;
  int changes = 0;        // changes on record
  bool complete = false;  // the run or undo came to its end
  bool undone = false;    // a run whose latest finished undo or redo is an undo
  bool verified = true;   // false: the key that checks it is gone ("无法验证")
};

// Every journal in the data folder that records a change, newest first; journals without their
// key are listed too, marked as not verified.
std::vector<JournalListing> listJournals(const Text& dataFolder);

// The journal a plain `undo` acts on: an undo or redo that was interrupted (to be finished
// first, with the originals it kept), else the newest run that is not undone. Empty when there
// is none.
Text journalToUndo(const Text& dataFolder);

// The journal a plain `redo` acts on: an undo or redo that was interrupted (to be finished first),
// else the newest finished undo of a run that is still undone. Reversing it makes the run's
// changes again. Empty when there is none.
Text journalToRedo(const Text& dataFolder);

}  // namespace idr
