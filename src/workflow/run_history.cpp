#include "workflow/run_history.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace idr {

namespace {

struct Journal {
  Text path;
  JournalRead read;
};

bool recordsAChange(const JournalContents& contents) {
  return std::any_of(contents.entries.begin(), contents.entries.end(), [](const JournalEntry& e) {
    return e.state != JournalEntry::State::abandoned;
  });
}

// Later journals first: by sequence, the second format (sequence 0) by its checked time.
bool newerFirst(const Journal& a, const Journal& b) {
  const JournalContents& x = a.read.contents;
  const JournalContents& y = b.read.contents;
  return std::tie(x.sequence, x.time, a.path) > std::tie(y.sequence, y.time, b.path);
}

// The journals that record a change, newest first; with `unverified`, also those whose key is
// gone.
std::vector<Journal> journalsInOrder(const Text& dataFolder, bool unverified) {
  std::vector<Journal> journals;
  for (const Text& path : journalFiles(dataFolder)) {
    JournalRead read = readJournal(path, dataFolder);
    const bool usable = read.problem == JournalProblem::none ||
                        (unverified && read.problem == JournalProblem::noKey);
    if (usable && recordsAChange(read.contents)) journals.push_back({path, std::move(read)});
  }
  std::sort(journals.begin(), journals.end(), newerFirst);
  return journals;
}

// What happened to each run last: the newest finished undo or redo that goes back to it (an
// undo reverses a run, a redo reverses an undo).
class Fates {
 public:
  explicit Fates(const std::vector<Journal>& newestFirst) {
    std::map<Text, const Journal*> byPath;
    for (const Journal& j : newestFirst) byPath[j.path] = &j;
    for (const Journal& j : newestFirst) {
      const JournalContents& c = j.read.contents;
      if (c.kind == JournalKind::run || !c.complete) continue;
      // Up the chain to the run (bounded: a chain cannot be longer than the journals).
      const Journal* at = &j;
      for (std::size_t step = 0; at && at->read.contents.kind != JournalKind::run; ++step) {
        const auto next = byPath.find(at->read.contents.scope.undoes);
        at = step < newestFirst.size() && next != byPath.end() ? next->second : nullptr;
      }
      // Newest first: the first one met is the latest.
      if (at) latest_.try_emplace(at->path, &j);
    }
  }
  // The newest finished undo or redo of the run; null when none.
  const Journal* latestOf(const Text& run) const {
    const auto found = latest_.find(run);
    return found == latest_.end() ? nullptr : found->second;
  }
  bool undone(const Text& run) const {
    const Journal* latest = latestOf(run);
    return latest && latest->read.contents.kind == JournalKind::undo;
  }

 private:
  std::map<Text, const Journal*> latest_;
};

std::optional<Text> interrupted(const std::vector<Journal>& newestFirst) {
  for (const Journal& j : newestFirst) {
    const JournalContents& c = j.read.contents;
    if (c.kind != JournalKind::run && !c.complete && c.version >= 2) return j.path;
  }
  return std::nullopt;
}

}  // namespace

std::vector<JournalListing> listJournals(const Text& dataFolder) {
  const std::vector<Journal> journals = journalsInOrder(dataFolder, true);
  const Fates fates(journals);
  std::vector<JournalListing> listings;
  for (const Journal& j : journals) {
    const JournalContents& c = j.read.contents;
    JournalListing listing;
    listing.path = j.path;
    listing.kind = c.kind;
    listing.time = c.time.empty() && !c.entries.empty() ? c.entries.front().time : c.time;
    listing.sequence = c.sequence;
    listing.root = c.scope.root;
    listing.complete = c.complete;
    listing.verified = j.read.problem == JournalProblem::none;
    for (const JournalEntry& e : c.entries)
      if (e.state != JournalEntry::State::abandoned) ++listing.changes;
    listing.undone = c.kind == JournalKind::run && fates.undone(j.path);
    listings.push_back(listing);
  }
  return listings;
}

Text journalToUndo(const Text& dataFolder) {
  const std::vector<Journal> journals = journalsInOrder(dataFolder, false);
  if (const std::optional<Text> unfinished = interrupted(journals)) return *unfinished;
  const Fates fates(journals);
  for (const Journal& j : journals) {
    if (j.read.contents.kind == JournalKind::run && !fates.undone(j.path)) return j.path;
  }
  return {};
}

Text journalToRedo(const Text& dataFolder) {
  const std::vector<Journal> journals = journalsInOrder(dataFolder, false);
  if (const std::optional<Text> unfinished = interrupted(journals)) return *unfinished;
  const Fates fates(journals);
  // The newest undo that is still its run's latest word.
  for (const Journal& j : journals) {
    if (j.read.contents.kind != JournalKind::undo || !j.read.contents.complete) continue;
    for (const Journal& run : journals) {
      if (run.read.contents.kind == JournalKind::run && fates.latestOf(run.path) == &j)
        return j.path;
    }
  }
  return {};
}

}  // namespace idr
