#include "workflow/run_undo.h"

#include <map>
#include <optional>
#include <set>

#include "platform/content_hash.h"
#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "workflow/captions.h"
#include "workflow/run_journal.h"

namespace idr {

namespace {

using State = JournalEntry::State;

// Journals hold the platform's own absolute paths, joined with its separator by the runs that
// wrote them; they are split the same way here.

// The folder of an absolute path, without its trailing separator.
Text folderOf(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  return cut > 1 ? path.left(cut - 1) : pathSeparatorText();
}

bool isAbsolute(const Text& path) {
  const std::string& s = path.str();
#ifdef _WIN32
  // A drive ("C:\") or a network share ("\\server\share").
  return (s.size() > 2 && s[1] == ':' && s[2] == kPathSeparator) || s.starts_with("\\\\");
#else
  return s.starts_with(kPathSeparator);
#endif
}

// A file name alone: nothing that leads into another folder.
bool plainName(const Text& name) {
  if (name.empty() || name == Text(".") || name == Text("..")) return false;
  if (name.contains("/") || name.contains("\\")) return false;
  for (int i = 1; i <= name.length(); ++i)
    if (name.byteAt(i) < 0x20) return false;
  return true;
}

// `folder` (without its trailing separator) is an existing folder reached through no link, and
// lies in or below `top` (empty: anywhere).
bool folderWithin(const Text& folder, const Text& top) {
  if (!isAbsolute(folder)) return false;
  const std::optional<Text> real = canonicalFolder(folder);
  if (!real || *real != folder) return false;
  if (top.empty()) return true;
  const Text& separator = pathSeparatorText();
  return folder == top || folder.startsWith(top.endsWith(separator) ? top : top + separator);
}

bool withinAny(const Text& folder, const std::vector<Text>& tops) {
  for (const Text& top : tops)
    if (!top.empty() && folderWithin(folder, top)) return true;
  return false;
}

// What a file holds now: its content's hash, or nothing when it is missing, unreadable or not a
// plain file (a link put in its place is never followed).
std::optional<std::string> contentOf(const Text& path) {
  if (!isPlainFile(path)) return std::nullopt;
  return fileSha256(path);
}

bool missing(const Text& path) {
  return fileKind(path) == FileKind::missing && !isLink(path);
}

// How far an interrupted undo got with an entry of the run.
enum class Prior { none, reversed, perhapsReversed };

class Undo {
 public:
  Undo(RunJournal& journal, const JournalContents& target, RunObserver& observer,
       UndoSummary& summary)
      : journal_(journal), target_(target), observer_(observer), summary_(summary) {}

  void reverse(const JournalEntry& e, Prior prior, int openReversal) {
    if (e.state == State::abandoned || prior == Prior::reversed) return;
    reversing_ = e.id;
    prior_ = prior;
    openReversal_ = openReversal;
    if (const Text why = outsideTheRun(e); !why.empty())
      return leave(e.path.empty() ? e.folder + e.newName : e.path, why);
    switch (e.action) {
      case JournalAction::rename:
        return reverseRename(e);
      case JournalAction::write:
        return reverseWrite(e);
      case JournalAction::remove:
        return reverseRemove(e);
    }
  }

  void damagedLine(const Text& journal, int line) {
    leave(journal,
          captions::undoReasonDamagedLine() + Text::fromInteger(line) + captions::undoLineSuffix());
  }

 private:
  // Why an entry names a file this journal may not touch; empty when it may.
  Text outsideTheRun(const JournalEntry& e) const {
    const JournalScope& scope = target_.scope;
    const bool v1 = target_.version == 1;
    if (e.action == JournalAction::rename) {
      const Text folder =
          e.folder.endsWith(pathSeparatorText()) ? e.folder.left(e.folder.length() - 1) : e.folder;
      if (!isAbsolute(folder)) return captions::undoReasonRelativePath();
      if (!plainName(e.oldName) || !plainName(e.newName)) return captions::undoReasonOutside();
      if (!folderWithin(folder, v1 ? Text() : scope.root)) return captions::undoReasonOutside();
      if (isLink(e.folder + e.oldName) || isLink(e.folder + e.newName))
        return captions::undoReasonLink();
      return {};
    }
    if (!isAbsolute(e.path)) return captions::undoReasonRelativePath();
    if (!plainName(nameOf(e.path))) return captions::undoReasonOutside();
    const Text folder = folderOf(e.path);
    const bool placeOk = v1 ? folderWithin(folder, {})
                            : folderWithin(folder, scope.root) ||
                                  (!scope.copyFolder.empty() && folder == scope.copyFolder &&
                                   folderWithin(folder, scope.copyFolder));
    if (!placeOk) return captions::undoReasonOutside();
    if (!e.kept.empty() &&
        (!plainName(nameOf(e.kept)) || !withinAny(folderOf(e.kept), scope.keepFolders)))
      return captions::undoReasonOutside();
    if (isLink(e.path) || (!e.kept.empty() && isLink(e.kept))) return captions::undoReasonLink();
    return {};
  }

  void reverseRename(const JournalEntry& e) {
    const Text renamed = e.folder + e.newName;
    const Text old = e.folder + e.oldName;
    const std::optional<std::string> atNew = contentOf(renamed);
    // As it was before the change: the old name holds the content, the new one nothing.
    const bool asBefore = missing(renamed) && contentOf(old) == e.sha256;
    if (asBefore && e.state == State::open) return notMade();
    if (asBefore && prior_ == Prior::perhapsReversed) {
      summary_.renamedBack.push_back({renamed, old});
      return alreadyDone(renamed + captions::undoRenamedBack() + e.oldName);
    }
    if (!atNew) return leave(renamed, captions::undoReasonGone());
    if (*atNew != e.sha256) return leave(renamed, captions::undoReasonChanged());
    const int id = begin({.action = JournalAction::rename,
                          .folder = e.folder,
                          .oldName = e.newName,
                          .newName = e.oldName,
                          .sha256 = e.sha256});
    if (id == 0) return leave(renamed, captions::undoReasonJournalUnwritable());
    switch (renameWithoutReplacing(renamed, old)) {
      case RenameOutcome::renamed:
        break;
      case RenameOutcome::targetExists:
        journal_.abandon(id);
        return leave(renamed, captions::undoReasonOldNameTaken() + e.oldName);
      default:
        journal_.abandon(id);
        return leave(renamed, captions::reasonRenameFailed());
    }
    journal_.finish(id);
    summary_.renamedBack.push_back({renamed, old});
    done(renamed + captions::undoRenamedBack() + e.oldName);
  }

  void reverseWrite(const JournalEntry& e) {
    const std::optional<std::string> now = contentOf(e.path);
    const bool newFile = e.kept.empty();
    // As it was before the change: no file, or the replaced content.
    const std::optional<std::string> before =
        e.shaBefore.empty() ? contentOf(e.kept) : std::optional(e.shaBefore);
    const bool asBefore = newFile ? missing(e.path) : now && now == before;
    if (asBefore && e.state == State::open) return notMade();
    if (asBefore && prior_ == Prior::perhapsReversed)
      return alreadyDone(e.path + (newFile ? captions::undoRemoved() : captions::undoRestored()));
    if (!now) return leave(e.path, captions::undoReasonGone());
    if (*now != e.sha256) return leave(e.path, captions::undoReasonChanged());
    // What the run wrote is kept by this undo before it goes, so the undo can be undone.
    const Text keep = journal_.keepPath(nameOf(e.path));
    if (newFile) {
      if (keep.empty() || !copyFileWithoutReplacing(e.path, keep))
        return leave(e.path, captions::undoReasonCannotRemove());
      const int id = begin({.action = JournalAction::remove,
                            .folder = e.folder,
                            .path = e.path,
                            .sha256 = e.sha256,
                            .kept = keep});
      if (id == 0) return leave(e.path, captions::undoReasonJournalUnwritable());
      if (!removeFile(e.path)) {
        journal_.abandon(id);
        return leave(e.path, captions::undoReasonCannotRemove());
      }
      journal_.finish(id);
      return done(e.path + captions::undoRemoved());
    }
    const std::optional<std::string> original = contentOf(e.kept);
    if (!original || (!e.shaBefore.empty() && *original != e.shaBefore))
      return leave(e.path, captions::undoReasonOriginalGone() + e.kept);
    if (keep.empty() || !copyFileWithoutReplacing(e.path, keep))
      return leave(e.path, captions::undoReasonCannotRestore());
    const int id = begin({.action = JournalAction::write,
                          .folder = e.folder,
                          .path = e.path,
                          .sha256 = *original,
                          .kept = keep,
                          .shaBefore = e.sha256});
    if (id == 0) return leave(e.path, captions::undoReasonJournalUnwritable());
    if (!copyFileReplacing(e.kept, e.path)) {
      journal_.abandon(id);
      return leave(e.path, captions::undoReasonCannotRestore());
    }
    journal_.finish(id);
    done(e.path + captions::undoRestored());
  }

  void reverseRemove(const JournalEntry& e) {
    const std::optional<std::string> now = contentOf(e.path);
    if (now == e.sha256 && e.state == State::open) return notMade();
    if (now == e.sha256 && prior_ == Prior::perhapsReversed)
      return alreadyDone(e.path + captions::undoPutBack());
    if (!missing(e.path)) return leave(e.path, captions::undoReasonPlaceTaken());
    if (contentOf(e.kept) != e.sha256)
      return leave(e.path, captions::undoReasonKeptGone() + e.kept);
    const int id = begin(
        {.action = JournalAction::write, .folder = e.folder, .path = e.path, .sha256 = e.sha256});
    if (id == 0) return leave(e.path, captions::undoReasonJournalUnwritable());
    if (!copyFileWithoutReplacing(e.kept, e.path)) {
      journal_.abandon(id);
      return leave(e.path, captions::undoReasonCannotPutBack());
    }
    journal_.finish(id);
    done(e.path + captions::undoPutBack());
  }

  int begin(JournalEntry entry) {
    entry.reverses = reversing_;
    return journal_.begin(entry);
  }

  // An interrupted undo reversed it but did not mark it: marked now.
  void alreadyDone(const Text& line) {
    if (openReversal_ != 0) journal_.finish(openReversal_);
    done(line);
  }
  // The run announced the change but was stopped before making it: nothing to reverse.
  void notMade() {
    if (openReversal_ != 0) journal_.abandon(openReversal_);
  }
  void done(const Text& line) {
    ++summary_.undone;
    observer_.logLine(line);
  }
  void leave(const Text& path, const Text& reason) {
    ++summary_.left;
    observer_.logLine(path + captions::undoLeftPrefix() + reason);
  }

  RunJournal& journal_;
  const JournalContents& target_;
  RunObserver& observer_;
  UndoSummary& summary_;
  Prior prior_ = Prior::none;
  int openReversal_ = 0;
  int reversing_ = 0;
};

UndoProblem problemOf(JournalProblem problem) {
  switch (problem) {
    case JournalProblem::none:
      return UndoProblem::none;
    case JournalProblem::missing:
      return UndoProblem::missing;
    case JournalProblem::notAJournal:
      return UndoProblem::notAJournal;
    case JournalProblem::notAuthentic:
    case JournalProblem::noKey:
      return UndoProblem::notAuthentic;
  }
  return UndoProblem::notAJournal;
}

}  // namespace

UndoSummary undoRun(const Text& journal, const Text& dataFolder, RunObserver& observer) {
  UndoSummary summary;
  summary.journal = journal;
  JournalRead read = readJournal(journal, dataFolder);
  summary.problem = problemOf(read.problem);
  if (read.problem != JournalProblem::none) return summary;

  // An undo that was interrupted is finished: its journal goes on, and what it reversed stays.
  std::optional<JournalRead> resumed;
  Text target = journal;
  if (read.contents.kind == JournalKind::undo && !read.contents.complete &&
      read.contents.version == 2) {
    target = read.contents.scope.undoes;
    resumed = std::move(read);
    read = readJournal(target, dataFolder);
    summary.problem = problemOf(read.problem);
    if (read.problem != JournalProblem::none) return summary;
    summary.journal = target;
    summary.finishing = true;
  }
  summary.journalRead = true;
  const JournalContents& contents = read.contents;

  std::set<int> reversed;
  std::map<int, int> openReversals;  // run's entry -> the undo's entry that may have reversed it
  std::optional<RunJournal> own;
  if (resumed) {
    for (const JournalEntry& e : resumed->contents.entries) {
      if (e.state == State::done) reversed.insert(e.reverses);
      if (e.state == State::open) openReversals[e.reverses] = e.id;
    }
    own.emplace(dataFolder, journal, resumed->contents);
  } else {
    own.emplace(dataFolder, RunJournal::Kind::undo);
    JournalScope scope = contents.scope;
    scope.undoes = target;
    own->setScope(scope);
  }

  Undo undo(*own, contents, observer, summary);
  for (const int line : contents.damagedLines) undo.damagedLine(target, line);
  for (auto e = contents.entries.rbegin(); e != contents.entries.rend(); ++e) {
    const auto open = openReversals.find(e->id);
    const Prior prior = reversed.contains(e->id)      ? Prior::reversed
                        : open != openReversals.end() ? Prior::perhapsReversed
                                                      : Prior::none;
    undo.reverse(*e, prior, open == openReversals.end() ? 0 : open->second);
  }
  own->close();
  summary.undoJournal = own->used() ? own->path() : Text();
  return summary;
}

}  // namespace idr
