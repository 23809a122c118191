#include "workflow/journaled_changes.h"

#include <string>
#include <vector>

#include "picture/picture.h"
#include "platform/content_hash.h"
#include "platform/directory_search.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "workflow/run_defaults.h"

namespace idr {

namespace {

Text nameOf(const Text& path) {
  const int cut = path.findLast(pathSeparatorText());
  return cut > 0 ? path.mid(cut + 1) : path;
}

}  // namespace

RenameOutcome renameJournaled(const Text& folder, const Text& oldName, const Text& newName,
                              RunJournal& journal) {
  if (!journal.ready()) return RenameOutcome::failed;
  const Text from = folder + oldName;
  const Text to = folder + newName;
  const std::optional<std::string> sha = fileSha256(from);
  if (!sha)
    return fileKind(from) == FileKind::missing ? RenameOutcome::sourceMissing
                                               : RenameOutcome::failed;
  const RenameOutcome outcome = renameWithoutReplacing(from, to);
  if (outcome != RenameOutcome::renamed) return outcome;
  if (!journal.record({{}, JournalAction::rename, folder, oldName, newName, {}, *sha, {}})) {
    renameWithoutReplacing(to, from);
    return RenameOutcome::failed;
  }
  return outcome;
}

bool copyJournaled(const Text& from, const Text& to, const Text& personFolder,
                   RunJournal& journal) {
  if (!journal.ready()) return false;
  const std::optional<std::string> sha = fileSha256(from);
  if (!sha) return false;
  Text kept;
  if (fileKind(to) != FileKind::missing) {
    // The copy of an earlier run (or another file of that name) comes back with an undo.
    kept = journal.keepPath(nameOf(to));
    if (kept.empty() || !copyFileWithoutReplacing(to, kept)) return false;
  }
  if (!copyFileReplacing(from, to)) return false;
  if (!journal.record({{}, JournalAction::write, personFolder, {}, nameOf(to), to, *sha, kept})) {
    if (kept.empty()) {
      removeFile(to);
    } else {
      copyFileReplacing(kept, to);
    }
    return false;
  }
  return true;
}

CardShrinkOutcome shrinkCardJournaled(const Text& card, const Text& personFolder,
                                      RunJournal& journal) {
  const Bytes original = readWholeFile(card);
  if (original.empty()) return CardShrinkOutcome::failed;
  if (pictureWidth(original) <= kDownscaledWidth) return CardShrinkOutcome::notWide;
  if (!journal.ready()) return CardShrinkOutcome::failed;
  const Text kept = journal.keepPath(nameOf(card));
  if (kept.empty() || !writeFileAtomically(kept, original)) return CardShrinkOutcome::failed;
  // The picture is made from the bytes just kept, so the original in the journal is exactly the
  // one replaced.
  if (!downscalePicture(kept, card)) return CardShrinkOutcome::failed;
  const std::optional<std::string> sha = fileSha256(card);
  if (!sha ||
      !journal.record(
          {{}, JournalAction::write, personFolder, nameOf(card), nameOf(card), card, *sha, kept})) {
    writeFileAtomically(card, original);
    return CardShrinkOutcome::failed;
  }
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
