#pragma once

#include <optional>
#include <string>

#include "platform/file_operations.h"
#include "text/text.h"
#include "workflow/run_journal.h"

namespace idr {

// The changes a run makes to a person's files. Each is on record in the run's journal before it
// is made and marked done after, so an undo can reverse exactly what happened, even after a
// kill between the two. Nothing is changed that the journal could not take. Folders are
// absolute and end in their separator.

// The SHA-256 of a file's content when the caller has just read it; otherwise the file is read.
using KnownContent = std::optional<std::string>;

// Renames folder/oldName to folder/newName, never replacing.
RenameOutcome renameJournaled(const Text& folder, const Text& oldName, const Text& newName,
                              RunJournal& journal, const KnownContent& content = {});

// Copies `from` to `to`, replacing; a file it replaces is kept in the journal's keep folder first.
struct CopyOutcome {
  bool copied = false;
  Text replacedKeptAt;      // where the replaced file is kept; empty when there was none
  std::string replacedSha;  // the replaced file's content
  std::string copiedSha;    // the copy's content
};
CopyOutcome copyJournaled(const Text& from, const Text& to, const Text& personFolder,
                          RunJournal& journal, const KnownContent& content = {});

enum class CardShrinkOutcome { notWide, shrunk, failed };

// Rewrites the card picture at `card` as a 480 x 302 JPEG when it is wider than that, after its
// original went into the journal's keep folder; the file is replaced in one step.
CardShrinkOutcome shrinkCardJournaled(const Text& card, const Text& personFolder,
                                      RunJournal& journal);

// The portrait of a person: the file in `folder` named `keyword` + `suffix`, letter case of ASCII
// letters aside and ".jpeg" for ".jpg". The exact name wins; two other spellings at once are no
// answer (which one is the portrait?), and neither is none.
enum class PortraitLookup { found, missing, ambiguous };
PortraitLookup findPortrait(const Text& folder, const Text& keyword, const Text& suffix,
                            Text& name);

}  // namespace idr
