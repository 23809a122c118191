/*
 * Makes a run's changes to a person's files, each recorded in the RunJournal before it happens.
 * begin() returns an id, with zero meaning no entry. The change is then tried, and finish() or
 * abandon() closes that id. Every change checks journal.ready() first and stops on a zero id, so
 * no person file changes without an entry. Contents are named by SHA-256, either given by the
 * caller or read through the held folder. A replaced or shrunk file is first written to the
 * journal's keep path so that an undo can restore it; findPortrait only resolves a portrait's file
 * name.
 */
#include "workflow/journaled_changes.h"

#include <string>
#include <vector>

#include "picture/picture.h"
#include "platform/content_hash.h"
#include "platform/directory_search.h"
#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "workflow/run_defaults.h"

namespace idr {

Text journalFolderOf(const HeldFolder& folder) {
  const Text& path = folder.path();
  // The separator is added only when missing, so "/a/" and "/a" both give "/a/".
  return path.endsWith(pathSeparatorText()) ? path : path + pathSeparatorText();
}

RenameOutcome renameJournaled(const HeldFolder& folder, const Text& oldName, const Text& newName,
                              RunJournal& journal, const KnownContent& content) {
  if (!journal.ready()) return RenameOutcome::failed;
  const std::optional<std::string> sha = content ? content : folder.sha256(oldName);
  // Without a hash, the old file is either absent (sourceMissing) or unreadable (failed); both
  // stop before the journal is touched.
  if (!sha) return folder.lacks(oldName) ? RenameOutcome::sourceMissing : RenameOutcome::failed;
  // An existing target stops the rename before any entry is begun.
  if (!folder.lacks(newName)) return RenameOutcome::targetExists;
  const int id = journal.begin({.action = JournalAction::rename,
                                .folder = journalFolderOf(folder),
                                .oldName = oldName,
                                .newName = newName,
                                .sha256 = *sha});
  if (id == 0) return RenameOutcome::failed;
  const RenameOutcome outcome = folder.rename(oldName, newName);
  // Any other outcome, including a target that appeared after the check, abandons the begun entry
  // instead of finishing it.
  if (outcome == RenameOutcome::renamed) {
    journal.finish(id);
  } else {
    journal.abandon(id);
  }
  return outcome;
}

CopyOutcome copyJournaled(const HeldFolder& person, const Text& name, const HeldFolder& to,
                          const Text& toName, RunJournal& journal, const KnownContent& content) {
  CopyOutcome outcome;
  // A default outcome, with copied false, reports every failure; copiedSha is filled once the hash
  // is known.
  if (!journal.ready()) return outcome;
  const std::optional<std::string> sha = content ? content : person.sha256(name);
  if (!sha) return outcome;
  outcome.copiedSha = *sha;
  if (!to.lacks(toName)) {
    // The copy of an earlier run (or another file of that name) comes back with an undo.
    const std::optional<Bytes> before = to.read(toName);
    // An existing file that cannot be read stops the copy, since it could not be kept for an undo.
    if (!before) return outcome;
    const std::string beforeSha = sha256Hex(before->view());
    // The same picture already there (a run repeated): nothing to change, nothing to journal.
    if (beforeSha == *sha) {
      outcome.copied = true;
      return outcome;
    }
    outcome.replacedSha = beforeSha;
    // The replaced bytes are written to the keep path before the entry is begun, so the entry can
    // name where they lie. An empty keep path or a failed write stops the copy.
    outcome.replacedKeptAt = journal.keepPath(toName);
    if (outcome.replacedKeptAt.empty() || !createPrivateFile(outcome.replacedKeptAt, *before))
      return outcome;
  }
  // The entry names the source folder, the target's full path, both contents and the kept file;
  // oldName stays unset.
  const int id = journal.begin({.action = JournalAction::write,
                                .folder = journalFolderOf(person),
                                .newName = toName,
                                .path = journalFolderOf(to) + toName,
                                .sha256 = *sha,
                                .kept = outcome.replacedKeptAt,
                                .shaBefore = outcome.replacedSha});
  if (id == 0) return outcome;
  if (!person.copyTo(name, to, toName, HeldFolder::Existing::replace)) {
    journal.abandon(id);
    return outcome;
  }
  journal.finish(id);
  outcome.copied = true;
  return outcome;
}

CardShrinkOutcome shrinkCardJournaled(const HeldFolder& person, const Text& card,
                                      RunJournal& journal) {
  const std::optional<Bytes> original = person.read(card);
  // An unreadable or empty card is a failure, not notWide.
  if (!original || original->empty()) return CardShrinkOutcome::failed;
  // Width is checked before the journal, so a card no wider than kDownscaledWidth is left alone
  // even with no journal ready.
  if (pictureWidth(*original) <= kDownscaledWidth) return CardShrinkOutcome::notWide;
  if (!journal.ready()) return CardShrinkOutcome::failed;
  const Text kept = journal.keepPath(card);
  // The original is written to the keep path atomically; a failure stops before the card is
  // touched.
  if (kept.empty() || !writeFileAtomically(kept, *original)) return CardShrinkOutcome::failed;
  // The small picture is made beside the original first, from the bytes just kept, so the line
  // for the change names both contents before the card is touched.
  const Text small = kept + ".small";
  const bool made = downscalePicture(kept, small);
  const Bytes smallBytes = made ? readWholeFile(small) : Bytes();
  // The temporary small file is removed whether or not it was read; empty bytes mean the downscale
  // failed.
  removeFile(small);
  if (smallBytes.empty()) return CardShrinkOutcome::failed;
  // oldName and newName are both the card, which keeps its name; sha256 is the new content and
  // shaBefore the original.
  const int id = journal.begin({.action = JournalAction::write,
                                .folder = journalFolderOf(person),
                                .oldName = card,
                                .newName = card,
                                .path = journalFolderOf(person) + card,
                                .sha256 = sha256Hex(smallBytes.view()),
                                .kept = kept,
                                .shaBefore = sha256Hex(original->view())});
  if (id == 0) return CardShrinkOutcome::failed;
  if (!person.write(card, smallBytes, HeldFolder::Existing::replace)) {
    journal.abandon(id);
    return CardShrinkOutcome::failed;
  }
  journal.finish(id);
  return CardShrinkOutcome::shrunk;
}

PortraitLookup findPortrait(const Text& folder, const Text& keyword, const Text& suffix,
                            Text& name) {
  // The exact spelling is checked first, without listing the folder, and only a regular file
  // counts.
  const Text exact = keyword + suffix;
  if (fileKind(folder + exact) == FileKind::regular) {
    name = exact;
    return PortraitLookup::found;
  }
  std::vector<Text> spellings;
  DirectoryReader reader(nativePath(folder));
  DirectoryEntry entry;
  while (reader.next(entry)) {
    if (entry.isDirectory) continue;
    const std::optional<Text> entryName = textFromNativeName(entry.name);
    if (entryName && defaults::isNamed(*entryName, keyword, suffix))
      spellings.push_back(*entryName);
  }
  if (spellings.empty()) return PortraitLookup::missing;
  // For example, Photo.JPG and photo.jpeg together give ambiguous; `name` is set only when the
  // result is found.
  if (spellings.size() > 1) return PortraitLookup::ambiguous;
  name = spellings.front();
  return PortraitLookup::found;
}

}  // namespace idr
