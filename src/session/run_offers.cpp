#include "session/run_offers.h"

#include <set>
#include <utility>

#include "workflow/run_journal.h"
#include "workflow/undoable_run.h"

namespace idr {

namespace {

// Journals name the journal they undo; a chain longer than this is not one this program wrote.
constexpr int kLongestChain = 64;

int personsOf(const JournalContents& run) {
  std::set<Text> folders;
  for (const JournalEntry& entry : run.entries) {
    if (entry.state != JournalEntry::State::abandoned && !entry.folder.empty())
      folders.insert(entry.folder);
  }
  return static_cast<int>(folders.size());
}

std::string startOf(const JournalContents& run) {
  if (!run.time.empty()) return run.time;
  for (const JournalEntry& entry : run.entries) {
    if (!entry.time.empty()) return entry.time;
  }
  return {};
}

}  // namespace

RunOffers runOffers(const Text& dataFolder) {
  RunOffers offers;
  const Text newest = lastJournal(dataFolder);
  if (newest.empty()) return offers;
  JournalRead read = readJournal(newest, dataFolder);
  if (read.problem != JournalProblem::none) return offers;
  const bool complete = read.contents.complete;
  JournalContents run = std::move(read.contents);
  int undos = 0;  // how many undos lie between the newest journal and its run
  while (run.kind == JournalKind::undo) {
    if (++undos > kLongestChain) return offers;
    JournalRead earlier = readJournal(run.scope.undoes, dataFolder);
    if (earlier.problem != JournalProblem::none) return offers;
    run = std::move(earlier.contents);
  }
  const RunOffer offer{newest, startOf(run), run.scope.root, personsOf(run)};
  // An interrupted undo (or redo) is finished by the next one, which goes its way.
  const bool undoesTheRun = undos == 0 || (undos % 2 == 0) == complete;
  if (!undoesTheRun) {
    offers.redo = offer;
    return offers;
  }
  // Undoing the run itself is offered only while something it changed is still there.
  if (undos <= 1 && !newestUndoableRun(dataFolder)) return offers;
  offers.undo = offer;
  return offers;
}

}  // namespace idr
