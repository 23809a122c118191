#include "workflow/undoable_run.h"

#include "platform/files.h"
#include "platform/native_path.h"
#include "workflow/run_journal.h"

namespace idr {

namespace {

bool stillThere(const JournalEntry& entry) {
  switch (entry.action) {
    case JournalAction::rename:
      return fileExists(entry.folder + pathSeparatorText() + entry.newName);
    case JournalAction::write:
      return fileExists(entry.path);
    case JournalAction::remove:
      return !entry.kept.empty() && fileExists(entry.kept);
  }
  return false;
}

// The longest leading part of both that ends at a separator (or is one of them whole).
Text commonFolder(const Text& a, const Text& b) {
  if (a == b) return a;
  const Text shorter = a.length() <= b.length() ? a : b;
  const Text longer = a.length() <= b.length() ? b : a;
  if (longer.left(shorter.length()) == shorter &&
      longer.mid(shorter.length() + 1).left(1) == pathSeparatorText())
    return shorter;
  for (int cut = shorter.findLast(pathSeparatorText()); cut > 0;
       cut = shorter.left(cut - 1).findLast(pathSeparatorText())) {
    if (longer.left(cut) == shorter.left(cut)) return shorter.left(cut - 1);
  }
  return {};
}

}  // namespace

std::optional<UndoableRun> newestUndoableRun(const Text& dataFolder) {
  const Text journal = lastJournal(dataFolder);
  // An undo's journal is the newest after an undo: redoing is the command line's business.
  if (journal.empty() || !journal.view().ends_with("-run.journal")) return std::nullopt;
  const std::optional<std::vector<JournalEntry>> entries = readJournal(journal);
  if (!entries || entries->empty()) return std::nullopt;
  UndoableRun run;
  run.journal = journal;
  run.time = entries->front().time;
  run.changes = static_cast<int>(entries->size());
  bool anyThere = false;
  bool first = true;
  for (const JournalEntry& entry : *entries) {
    anyThere = anyThere || stillThere(entry);
    if (entry.folder.empty()) continue;
    run.folder = first ? entry.folder : commonFolder(run.folder, entry.folder);
    first = false;
  }
  if (!anyThere) return std::nullopt;
  return run;
}

}  // namespace idr
