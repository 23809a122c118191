#include "session/run_offers.h"

#include <set>
#include <utility>

#include "workflow/run_journal.h"
#include "workflow/undoable_run.h"

namespace idr {

namespace {

// Journals name the journal they undo; a chain longer than this is not one this program wrote.
constexpr int kLongestChain = 64;

// The person folders the run at the start of `journal`'s chain changed (an undo's or a redo's
// journal leads back to the run it is about).
int personsOfRun(const Text& journal, const Text& dataFolder) {
  JournalRead read = readJournal(journal, dataFolder);
  for (int step = 0; read.problem == JournalProblem::none &&
                     read.contents.kind == JournalKind::undo && step < kLongestChain;
       ++step)
    read = readJournal(read.contents.scope.undoes, dataFolder);
  if (read.problem != JournalProblem::none || read.contents.kind != JournalKind::run) return 0;
  std::set<Text> folders;
  for (const JournalEntry& entry : read.contents.entries) {
    if (entry.state != JournalEntry::State::abandoned && !entry.folder.empty())
      folders.insert(entry.folder);
  }
  return static_cast<int>(folders.size());
}

std::optional<RunOffer> offerOf(const std::optional<UndoableRun>& run, const Text& dataFolder) {
  if (!run) return std::nullopt;
  return RunOffer{run->journal, run->time, run->folder, personsOfRun(run->journal, dataFolder)};
}

}  // namespace

RunOffers runOffers(const Text& dataFolder) {
  return {offerOf(newestUndoableRun(dataFolder), dataFolder),
          offerOf(newestRedoableUndo(dataFolder), dataFolder)};
}

}  // namespace idr
