#pragma once

#include <optional>

#include "platform/file_operations.h"
#include "text/text.h"
#include "workflow/run_journal.h"

namespace idr {

// The changes a run makes to a person's files, each written to the run's journal right after it
// is made, so an undo can reverse exactly what happened. Folders end in their separator.

// Renames folder/oldName to folder/newName, never replacing. A change the journal cannot take is
// taken back: nothing is changed that could not be undone.
RenameOutcome renameJournaled(const Text& folder, const Text& oldName, const Text& newName,
                              RunJournal& journal);

// Copies `from` to `to`, replacing; a file it replaces is kept in the journal first.
bool copyJournaled(const Text& from, const Text& to, const Text& personFolder, RunJournal& journal);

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
