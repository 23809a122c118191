#pragma once

#include <optional>
#include <string>

#include "platform/file_operations.h"
#include "platform/held_folder.h"
#include "text/text.h"
#include "workflow/run_journal.h"

namespace idr {

// The changes a run makes to a person's files. Each is on record in the run's journal before it
// is made and marked done after, so an undo can reverse exactly what happened, even after a
// kill between the two. Nothing is changed that the journal could not take. Files are reached
// through their held folders, so a folder swapped for a link meanwhile leads nowhere else; the
// journal names them by the folders' absolute paths.

// The SHA-256 of a file's content when the caller has just read it; otherwise the file is read.
using KnownContent = std::optional<std::string>;

// Renames oldName to newName in the folder, never replacing.
RenameOutcome renameJournaled(const HeldFolder& folder, const Text& oldName, const Text& newName,
                              RunJournal& journal, const KnownContent& content = {});

// Copies `name` from the person's folder into `to` as `toName`, replacing; a file it replaces is
// kept in the journal's keep folder first. The copy gets the user's default permissions.
struct CopyOutcome {
  bool copied = false;
  Text replacedKeptAt;      // where the replaced file is kept; empty when there was none
  std::string replacedSha;  // the replaced file's content
  std::string copiedSha;    // the copy's content
};
CopyOutcome copyJournaled(const HeldFolder& person, const Text& name, const HeldFolder& to,
                          const Text& toName, RunJournal& journal,
                          const KnownContent& content = {});

enum class CardShrinkOutcome { notWide, shrunk, failed };

// Rewrites the card picture `card` in the person's folder as a 480 x 302 JPEG when it is wider
// than that, after its original went into the journal's keep folder; the file is replaced in one
// step.
CardShrinkOutcome shrinkCardJournaled(const HeldFolder& person, const Text& card,
                                      RunJournal& journal);

// The absolute path of a held folder with its trailing separator, as journals name folders.
Text journalFolderOf(const HeldFolder& folder);

// The portrait of a person: the file in `folder` named `keyword` + `suffix`, letter case of ASCII
// letters aside and ".jpeg" for ".jpg". The exact name wins; two other spellings at once are no
// answer (which one is the portrait?), and neither is none.
enum class PortraitLookup { found, missing, ambiguous };
PortraitLookup findPortrait(const Text& folder, const Text& keyword, const Text& suffix,
                            Text& name);

}  // namespace idr
