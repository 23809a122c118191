#include "workflow/run_undo.h"

#include <map>
#include <optional>
#include <set>

#include "platform/content_hash.h"
#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/held_folder.h"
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

// The run's folders, held: every file undo touches is reached through them, so a folder swapped
// for a link after its file was checked leads nowhere else.
class RunFolders {
 public:
  RunFolders(const JournalScope& scope, bool firstFormat) : firstFormat_(firstFormat) {
    if (!scope.root.empty()) root_ = HeldFolder::open(scope.root);
    if (!scope.copyFolder.empty()) copy_ = HeldFolder::open(scope.copyFolder);
  }

  // The folder (absolute, without its trailing separator) held, when it is the run's folder, one
  // below it or the copy folder; nothing otherwise or when a step on the way is a link now.
  // Temporaries a killed run left there go.
  std::optional<HeldFolder> hold(const Text& folder) {
    std::optional<HeldFolder> held = holdOnly(folder);
    if (held && cleaned_.insert(held->path()).second) held->removeLeftoverTemporaries();
    return held;
  }

 private:
  std::optional<HeldFolder> holdOnly(const Text& folder) const {
    // The first format names no folder of its run: its folders are reached from the root up.
    if (firstFormat_) return HeldFolder::open(folder);
    if (copy_ && folder == copy_->path()) return HeldFolder::openBelow(*copy_, Text());
    if (!root_) return std::nullopt;
    const Text& top = root_->path();
    if (folder == top) return HeldFolder::openBelow(*root_, Text());
    const Text prefix = top.endsWith(pathSeparatorText()) ? top : top + pathSeparatorText();
    if (!folder.startsWith(prefix)) return std::nullopt;
    return HeldFolder::openBelow(*root_, folder.mid(prefix.length() + 1));
  }

  bool firstFormat_;
  std::optional<HeldFolder> root_;
  std::optional<HeldFolder> copy_;
  std::set<Text> cleaned_;
};

// What a kept file (in the journal's private keep folder) holds: its bytes, or nothing.
std::optional<Bytes> keptContent(const Text& path) {
  if (!isPlainFile(path)) return std::nullopt;
  const Bytes content = readWholeFile(path);
  if (content.empty() && fileSize(path) != 0) return std::nullopt;
  return content;
}

std::optional<std::string> shaOf(const std::optional<Bytes>& content) {
  if (!content) return std::nullopt;
  return sha256Hex(content->view());
}

// How far an interrupted undo got with an entry of the run.
enum class Prior { none, reversed, perhapsReversed };

class Undo {
 public:
  Undo(RunJournal& journal, const JournalContents& target, RunObserver& observer,
       UndoSummary& summary, const ChangeHooks& hooks)
      : journal_(journal),
        target_(target),
        observer_(observer),
        summary_(summary),
        hooks_(hooks),
        folders_(target.scope, target.version == 1) {}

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
    const std::optional<HeldFolder> folder = folders_.hold(folderOf(renamed));
    if (!folder) return leave(renamed, captions::undoReasonFolderNotHeld());
    const std::optional<std::string> atNew = folder->sha256(e.newName);
    // As it was before the change: the old name holds the content, the new one nothing.
    const bool asBefore = folder->lacks(e.newName) && folder->sha256(e.oldName) == e.sha256;
    if (asBefore && e.state == State::open) return notMade();
    if (asBefore && prior_ == Prior::perhapsReversed) {
      summary_.renamedBack.push_back({renamed, e.folder + e.oldName});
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
    beforeChange(e.folder);
    switch (folder->rename(e.newName, e.oldName)) {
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
    summary_.renamedBack.push_back({renamed, e.folder + e.oldName});
    done(renamed + captions::undoRenamedBack() + e.oldName);
  }

  void reverseWrite(const JournalEntry& e) {
    const Text name = nameOf(e.path);
    const std::optional<HeldFolder> folder = folders_.hold(folderOf(e.path));
    if (!folder) return leave(e.path, captions::undoReasonFolderNotHeld());
    const std::optional<Bytes> current = folder->read(name);
    const std::optional<std::string> now = shaOf(current);
    const bool newFile = e.kept.empty();
    const std::optional<Bytes> original = newFile ? std::nullopt : keptContent(e.kept);
    // As it was before the change: no file, or the replaced content.
    const std::optional<std::string> before =
        e.shaBefore.empty() ? shaOf(original) : std::optional(e.shaBefore);
    const bool asBefore = newFile ? folder->lacks(name) : now && now == before;
    if (asBefore && e.state == State::open) return notMade();
    if (asBefore && prior_ == Prior::perhapsReversed)
      return alreadyDone(e.path + (newFile ? captions::undoRemoved() : captions::undoRestored()));
    if (!now) return leave(e.path, captions::undoReasonGone());
    if (*now != e.sha256) return leave(e.path, captions::undoReasonChanged());
    // What the run wrote is kept by this undo before it goes, so the undo can be undone.
    const Text keep = journal_.keepPath(name);
    if (newFile) {
      if (keep.empty() || !createPrivateFile(keep, *current))
        return leave(e.path, captions::undoReasonCannotRemove());
      const int id = begin({.action = JournalAction::remove,
                            .folder = e.folder,
                            .path = e.path,
                            .sha256 = e.sha256,
                            .kept = keep});
      if (id == 0) return leave(e.path, captions::undoReasonJournalUnwritable());
      beforeChange(folder->path());
      if (!folder->remove(name)) {
        journal_.abandon(id);
        return leave(e.path, captions::undoReasonCannotRemove());
      }
      journal_.finish(id);
      return done(e.path + captions::undoRemoved());
    }
    const std::optional<std::string> originalSha = shaOf(original);
    if (!originalSha || (!e.shaBefore.empty() && *originalSha != e.shaBefore))
      return leave(e.path, captions::undoReasonOriginalGone() + e.kept);
    if (keep.empty() || !createPrivateFile(keep, *current))
      return leave(e.path, captions::undoReasonCannotRestore());
    const int id = begin({.action = JournalAction::write,
                          .folder = e.folder,
                          .path = e.path,
                          .sha256 = *originalSha,
                          .kept = keep,
                          .shaBefore = e.sha256});
    if (id == 0) return leave(e.path, captions::undoReasonJournalUnwritable());
    beforeChange(folder->path());
    if (!folder->write(name, *original, HeldFolder::Existing::replace)) {
      journal_.abandon(id);
      return leave(e.path, captions::undoReasonCannotRestore());
    }
    journal_.finish(id);
    done(e.path + captions::undoRestored());
  }

  void reverseRemove(const JournalEntry& e) {
    const Text name = nameOf(e.path);
    const std::optional<HeldFolder> folder = folders_.hold(folderOf(e.path));
    if (!folder) return leave(e.path, captions::undoReasonFolderNotHeld());
    const std::optional<std::string> now = folder->sha256(name);
    if (now == e.sha256 && e.state == State::open) return notMade();
    if (now == e.sha256 && prior_ == Prior::perhapsReversed)
      return alreadyDone(e.path + captions::undoPutBack());
    if (!folder->lacks(name)) return leave(e.path, captions::undoReasonPlaceTaken());
    const std::optional<Bytes> kept = keptContent(e.kept);
    if (shaOf(kept) != e.sha256) return leave(e.path, captions::undoReasonKeptGone() + e.kept);
    const int id = begin(
        {.action = JournalAction::write, .folder = e.folder, .path = e.path, .sha256 = e.sha256});
    if (id == 0) return leave(e.path, captions::undoReasonJournalUnwritable());
    beforeChange(folder->path());
    if (!folder->write(name, *kept, HeldFolder::Existing::keep)) {
      journal_.abandon(id);
      return leave(e.path, captions::undoReasonCannotPutBack());
    }
    journal_.finish(id);
    done(e.path + captions::undoPutBack());
  }

  // The moment between checking a file and changing it; the folder with its trailing separator.
  void beforeChange(const Text& folder) const {
    if (!hooks_.beforeChange) return;
    hooks_.beforeChange(folder.endsWith(pathSeparatorText()) ? folder
                                                             : folder + pathSeparatorText());
  }

  int begin(JournalEntry entry) {
    // An interrupted undo announced this reversal but did not make it (the file is still as the
    // run left it): that announcement is void, this one takes its place.
    if (openReversal_ != 0) {
      journal_.abandon(openReversal_);
      openReversal_ = 0;
    }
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
  const ChangeHooks& hooks_;
  RunFolders folders_;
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
      return UndoProblem::notAuthentic;
    case JournalProblem::noKey:
      return UndoProblem::noKey;
    case JournalProblem::firstFormat:
      return UndoProblem::firstFormat;
    case JournalProblem::tooLarge:
      return UndoProblem::tooLarge;
  }
  return UndoProblem::notAJournal;
}

}  // namespace

UndoSummary undoRun(const Text& journal, const Text& dataFolder, RunObserver& observer,
                    const UndoOptions& options) {
  UndoSummary summary;
  summary.journal = journal;
  JournalRead read = readJournal(journal, dataFolder, options.firstFormat);
  summary.problem = problemOf(read.problem);
  if (read.problem != JournalProblem::none) return summary;

  // An undo that was interrupted is finished: its journal goes on, and what it reversed stays.
  std::optional<JournalRead> resumed;
  Text target = journal;
  if (read.contents.kind != JournalKind::run && !read.contents.complete &&
      read.contents.version >= 2) {
    target = read.contents.scope.undoes;
    resumed = std::move(read);
    read = readJournal(target, dataFolder, options.firstFormat);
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
    summary.kind = resumed->contents.kind;
  } else {
    // Reversing an undo makes the run's changes again: a redo.
    summary.kind = contents.kind == JournalKind::undo ? JournalKind::redo : JournalKind::undo;
    own.emplace(dataFolder, summary.kind);
    JournalScope scope = contents.scope;
    scope.undoes = target;
    own->setScope(scope);
  }

  Undo undo(*own, contents, observer, summary, options.hooks);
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
