#include "workflow/undoable_run.h"

#include "platform/files.h"
#include "workflow/run_history.h"
#include "workflow/run_journal.h"

namespace idr {

namespace {

bool stillThere(const JournalEntry& entry) {
  if (entry.state == JournalEntry::State::abandoned) return false;
  switch (entry.action) {
    case JournalAction::rename:
      return fileExists(entry.folder + entry.newName);  // the folder ends in its separator
    case JournalAction::write:
      return fileExists(entry.path);
    case JournalAction::remove:
      return !entry.kept.empty() && fileExists(entry.kept);
  }
  return false;
}

// The run a journal (a run, or an undo or redo of it) goes back to, as the window names it.
std::optional<UndoableRun> describe(const Text& journal, const Text& dataFolder,
                                    bool needsSomethingThere) {
  if (journal.empty()) return std::nullopt;
  JournalRead read = readJournal(journal, dataFolder);
  if (read.problem != JournalProblem::none) return std::nullopt;
  // An undo or redo names the journal it reverses; the run is at the end of that chain.
  for (int step = 0; step < 64 && read.contents.kind != JournalKind::run; ++step) {
    read = readJournal(read.contents.scope.undoes, dataFolder);
    if (read.problem != JournalProblem::none) return std::nullopt;
  }
  if (read.contents.kind != JournalKind::run) return std::nullopt;
  UndoableRun run;
  run.journal = journal;
  run.time = read.contents.time;
  run.folder = read.contents.scope.root;
  bool anyThere = false;
  for (const JournalEntry& entry : read.contents.entries) {
    if (entry.state == JournalEntry::State::abandoned) continue;
    ++run.changes;
    anyThere = anyThere || stillThere(entry);
    if (run.time.empty()) run.time = entry.time;
  }
  if (needsSomethingThere && !anyThere) return std::nullopt;
  return run;
}

}  // namespace

std::optional<UndoableRun> newestUndoableRun(const Text& dataFolder) {
  return describe(journalToUndo(dataFolder), dataFolder, true);
}

std::optional<UndoableRun> newestRedoableUndo(const Text& dataFolder) {
  return describe(journalToRedo(dataFolder), dataFolder, false);
}

}  // namespace idr
