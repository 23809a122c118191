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

RenameOutcome renameJournaled(const Text& folder, const Text& oldName, const Text& newName,
                              RunJournal& journal, const KnownContent& content) {
  if (!journal.ready()) return RenameOutcome::failed;
  const Text from = folder + oldName;
  const Text to = folder + newName;
  const std::optional<std::string> sha = content ? content : fileSha256(from);
  if (!sha)
    return fileKind(from) == FileKind::missing ? RenameOutcome::sourceMissing
                                               : RenameOutcome::failed;
  if (fileKind(to) != FileKind::missing || isLink(to)) return RenameOutcome::targetExists;
  const int id = journal.begin({.action = JournalAction::rename,
                                .folder = folder,
                                .oldName = oldName,
                                .newName = newName,
                                .sha256 = *sha});
  if (id == 0) return RenameOutcome::failed;
  const RenameOutcome outcome = renameWithoutReplacing(from, to);
  if (outcome == RenameOutcome::renamed) {
    journal.finish(id);
  } else {
    journal.abandon(id);
  }
  return outcome;
}

CopyOutcome copyJournaled(const Text& from, const Text& to, const Text& personFolder,
                          RunJournal& journal, const KnownContent& content) {
  CopyOutcome outcome;
  if (!journal.ready()) return outcome;
  const std::optional<std::string> sha = content ? content : fileSha256(from);
  if (!sha) return outcome;
  outcome.copiedSha = *sha;
  if (fileKind(to) != FileKind::missing || isLink(to)) {
    // The copy of an earlier run (or another file of that name) comes back with an undo.
    const std::optional<std::string> before = fileSha256(to);
    if (!before || isLink(to)) return outcome;
    // The same picture already there (a run repeated): nothing to change, nothing to journal.
    if (*before == *sha) {
      outcome.copied = true;
      return outcome;
    }
    outcome.replacedSha = *before;
    outcome.replacedKeptAt = journal.keepPath(nameOf(to));
    if (outcome.replacedKeptAt.empty() || !copyFileWithoutReplacing(to, outcome.replacedKeptAt))
      return outcome;
  }
  const int id = journal.begin({.action = JournalAction::write,
                                .folder = personFolder,
                                .newName = nameOf(to),
                                .path = to,
                                .sha256 = *sha,
                                .kept = outcome.replacedKeptAt,
                                .shaBefore = outcome.replacedSha});
  if (id == 0) return outcome;
  if (!copyFileReplacing(from, to)) {
    journal.abandon(id);
    return outcome;
  }
  journal.finish(id);
  outcome.copied = true;
  return outcome;
}

CardShrinkOutcome shrinkCardJournaled(const Text& card, const Text& personFolder,
                                      RunJournal& journal) {
  const Bytes original = readWholeFile(card);
  if (original.empty()) return CardShrinkOutcome::failed;
  if (pictureWidth(original) <= kDownscaledWidth) return CardShrinkOutcome::notWide;
  if (!journal.ready()) return CardShrinkOutcome::failed;
  const Text kept = journal.keepPath(nameOf(card));
  if (kept.empty() || !writeFileAtomically(kept, original)) return CardShrinkOutcome::failed;
  // The small picture is made beside the original first, from the bytes just kept, so the line
  // for the change names both contents before the card is touched.
  const Text small = kept + ".small";
  const bool made = downscalePicture(kept, small);
  const Bytes smallBytes = made ? readWholeFile(small) : Bytes();
  removeFile(small);
  if (smallBytes.empty()) return CardShrinkOutcome::failed;
  const int id = journal.begin({.action = JournalAction::write,
                                .folder = personFolder,
                                .oldName = nameOf(card),
                                .newName = nameOf(card),
                                .path = card,
                                .sha256 = sha256Hex(smallBytes.view()),
                                .kept = kept,
                                .shaBefore = sha256Hex(original.view())});
  if (id == 0) return CardShrinkOutcome::failed;
  if (!writeFileAtomically(card, smallBytes)) {
    journal.abandon(id);
    return CardShrinkOutcome::failed;
  }
  journal.finish(id);
  return CardShrinkOutcome::shrunk;
}

PortraitLookup findPortrait(const Text& folder, const Text& keyword, const Text& suffix,
                            Text& name) {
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
  if (spellings.size() > 1) return PortraitLookup::ambiguous;
  name = spellings.front();
  return PortraitLookup::found;
}

}  // namespace idr
