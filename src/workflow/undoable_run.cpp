#include "workflow/undoable_run.h"

#include "platform/files.h"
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

}  // namespace

std::optional<UndoableRun> newestUndoableRun(const Text& dataFolder) {
  const Text journal = lastJournal(dataFolder);
  if (journal.empty()) return std::nullopt;
  JournalRead read = readJournal(journal, dataFolder);
  if (read.problem != JournalProblem::none) return std::nullopt;
  // After a finished undo, redoing is the command line's business; an undo that was interrupted
  // is finished by the next one, so its run is still the one to undo.
  if (read.contents.kind == JournalKind::undo) {
    if (read.contents.complete) return std::nullopt;
    read = readJournal(read.contents.scope.undoes, dataFolder);
    if (read.problem != JournalProblem::none) return std::nullopt;
  }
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
  if (!anyThere) return std::nullopt;
  return run;
}

}  // namespace idr
