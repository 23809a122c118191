#include "workflow/run_undo.h"

#include <optional>

#include "platform/content_hash.h"
#include "platform/file_operations.h"
#include "platform/files.h"
#include "workflow/captions.h"
#include "workflow/run_journal.h"

namespace idr {

namespace {

Text nameOf(const Text& path) {
  const int cut = path.findLast("/");
  return cut > 0 ? path.mid(cut + 1) : path;
}

class Undo {
 public:
  Undo(const Text& dataFolder, RunObserver& observer, UndoSummary& summary)
      : journal_(dataFolder, RunJournal::Kind::undo), observer_(observer), summary_(summary) {}

  void reverse(const JournalEntry& e) {
    switch (e.action) {
      case JournalAction::rename:
        return reverseRename(e);
      case JournalAction::write:
        return reverseWrite(e);
      case JournalAction::remove:
        return reverseRemove(e);
    }
  }

  Text journalPath() const { return journal_.used() ? journal_.path() : Text(); }

 private:
  // Why a file cannot be taken as the run left it; empty when it can.
  static Text unlikeTheRun(const Text& path, const std::string& sha256) {
    const std::optional<std::string> now = fileSha256(path);
    if (!now) return captions::undoReasonGone();
    if (*now != sha256) return captions::undoReasonChanged();
    return {};
  }

  void reverseRename(const JournalEntry& e) {
    const Text renamed = e.folder + e.newName;
    const Text old = e.folder + e.oldName;
    if (const Text why = unlikeTheRun(renamed, e.sha256); !why.empty()) return leave(renamed, why);
    switch (renameWithoutReplacing(renamed, old)) {
      case RenameOutcome::renamed:
        break;
      case RenameOutcome::targetExists:
        return leave(renamed, captions::undoReasonOldNameTaken() + e.oldName);
      default:
        return leave(renamed, captions::reasonRenameFailed());
    }
    record({{}, JournalAction::rename, e.folder, e.newName, e.oldName, {}, e.sha256, {}});
    done(renamed + captions::undoRenamedBack() + e.oldName);
  }

  void reverseWrite(const JournalEntry& e) {
    if (const Text why = unlikeTheRun(e.path, e.sha256); !why.empty()) return leave(e.path, why);
    // What the run wrote is kept by this undo before it goes, so the undo can be undone.
    const Text keep = journal_.keepPath(nameOf(e.path));
    if (e.kept.empty()) {
      if (keep.empty() || !moveFileWithoutReplacing(e.path, keep))
        return leave(e.path, captions::undoReasonCannotRemove());
      record({{}, JournalAction::remove, e.folder, {}, {}, e.path, e.sha256, keep});
      return done(e.path + captions::undoRemoved());
    }
    const std::optional<std::string> original = fileSha256(e.kept);
    if (!original) return leave(e.path, captions::undoReasonOriginalGone() + e.kept);
    if (keep.empty() || !copyFileReplacing(e.path, keep) || !copyFileReplacing(e.kept, e.path))
      return leave(e.path, captions::undoReasonCannotRestore());
    record({{}, JournalAction::write, e.folder, {}, {}, e.path, *original, keep});
    done(e.path + captions::undoRestored());
  }

  void reverseRemove(const JournalEntry& e) {
    if (fileKind(e.path) != FileKind::missing)
      return leave(e.path, captions::undoReasonPlaceTaken());
    const std::optional<std::string> content = fileSha256(e.kept);
    if (!content || *content != e.sha256)
      return leave(e.path, captions::undoReasonKeptGone() + e.kept);
    if (!copyFileWithoutReplacing(e.kept, e.path))
      return leave(e.path, captions::undoReasonCannotPutBack());
    record({{}, JournalAction::write, e.folder, {}, {}, e.path, e.sha256, {}});
    done(e.path + captions::undoPutBack());
  }

  void record(const JournalEntry& entry) {
    if (journal_.record(entry)) return;
    const Text what = entry.path.empty() ? entry.folder + entry.newName : entry.path;
    observer_.logLine(what + captions::undoJournalFailed());
  }
  void done(const Text& line) {
    ++summary_.undone;
    observer_.logLine(line);
  }
  void leave(const Text& path, const Text& reason) {
    ++summary_.left;
    observer_.logLine(path + captions::undoLeftPrefix() + reason);
  }

  RunJournal journal_;
  RunObserver& observer_;
  UndoSummary& summary_;
};

}  // namespace

UndoSummary undoRun(const Text& journal, const Text& dataFolder, RunObserver& observer) {
  UndoSummary summary;
  summary.journal = journal;
  const std::optional<std::vector<JournalEntry>> entries = readJournal(journal);
  if (!entries) return summary;
  summary.journalRead = true;
  Undo undo(dataFolder, observer, summary);
  for (auto e = entries->rbegin(); e != entries->rend(); ++e) undo.reverse(*e);
  summary.undoJournal = undo.journalPath();
  return summary;
}

}  // namespace idr
