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
    if (!now) return captions::fromUtf8("文件已不存在");
    if (*now != sha256) return captions::fromUtf8("文件在运行之后被改动过");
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
        return leave(renamed, captions::fromUtf8("原来的名称已被另一个文件占用：") + e.oldName);
      default:
        return leave(renamed, captions::reasonRenameFailed());
    }
    record({{}, JournalAction::rename, e.folder, e.newName, e.oldName, {}, e.sha256, {}});
    done(renamed + captions::fromUtf8(" 改回 ") + e.oldName);
  }

  void reverseWrite(const JournalEntry& e) {
    if (const Text why = unlikeTheRun(e.path, e.sha256); !why.empty()) return leave(e.path, why);
    // What the run wrote is kept by this undo before it goes, so the undo can be undone.
    const Text keep = journal_.keepPath(nameOf(e.path));
    if (e.kept.empty()) {
      if (keep.empty() || !moveFileWithoutReplacing(e.path, keep))
        return leave(e.path, captions::fromUtf8("无法移除"));
      record({{}, JournalAction::remove, e.folder, {}, {}, e.path, e.sha256, keep});
      return done(e.path + captions::fromUtf8(" 已移除"));
    }
    const std::optional<std::string> original = fileSha256(e.kept);
    if (!original) return leave(e.path, captions::fromUtf8("保存的原件不见了：") + e.kept);
    if (keep.empty() || !copyFileReplacing(e.path, keep) || !copyFileReplacing(e.kept, e.path))
      return leave(e.path, captions::fromUtf8("无法恢复原件"));
    record({{}, JournalAction::write, e.folder, {}, {}, e.path, *original, keep});
    done(e.path + captions::fromUtf8(" 已恢复原件"));
  }

  void reverseRemove(const JournalEntry& e) {
    if (fileKind(e.path) != FileKind::missing)
      return leave(e.path, captions::fromUtf8("该位置又有了文件"));
    const std::optional<std::string> content = fileSha256(e.kept);
    if (!content || *content != e.sha256)
      return leave(e.path, captions::fromUtf8("保存的文件不见了或被改动过：") + e.kept);
    if (!copyFileWithoutReplacing(e.kept, e.path))
      return leave(e.path, captions::fromUtf8("无法放回"));
    record({{}, JournalAction::write, e.folder, {}, {}, e.path, e.sha256, {}});
    done(e.path + captions::fromUtf8(" 已放回"));
  }

  void record(const JournalEntry& entry) {
    if (journal_.record(entry)) return;
    const Text what = entry.path.empty() ? entry.folder + entry.newName : entry.path;
    observer_.logLine(what + captions::fromUtf8(" 撤销日志写入失败：这一步无法再撤销"));
  }
  void done(const Text& line) {
    ++summary_.undone;
    observer_.logLine(line);
  }
  void leave(const Text& path, const Text& reason) {
    ++summary_.left;
    observer_.logLine(path + captions::fromUtf8(" 未撤销：") + reason);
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
