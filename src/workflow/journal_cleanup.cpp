#include "workflow/journal_cleanup.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/directory_search.h"
#include "platform/files.h"
#include "platform/folder_tree.h"
#include "platform/native_path.h"
#include "workflow/run_journal.h"

namespace idr {

namespace {

constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;
constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::string_view kKeepSuffix = ".kept";

// "<stamp>-run" or "<stamp>-undo": the part of a journal's or keep folder's name before its
// suffix, when the name is one a run gives.
std::optional<std::string> runNameOf(const std::string& name, std::string_view suffix) {
  if (!name.ends_with(suffix)) return std::nullopt;
  std::string stem = name.substr(0, name.size() - suffix.size());
  if (!stem.ends_with("-run") && !stem.ends_with("-undo")) return std::nullopt;
  return stem;
}

// A journal folder that is a link leads somewhere this program did not make: nothing there is
// removed.
bool journalFolderIsALink(const Text& dataFolder) {
  DirectoryReader reader(nativePath(dataFolder));
  DirectoryEntry entry;
  while (reader.next(entry)) {
    if (entry.name == "journal") return entry.isLink;
  }
  return false;
}

}  // namespace

JournalCleanup removeExpiredJournals(const Text& dataFolder, int keepDays, std::int64_t now) {
  JournalCleanup removed;
  if (keepDays <= 0 || dataFolder.empty()) return removed;
  const std::int64_t cutoff = now - static_cast<std::int64_t>(keepDays) * kSecondsPerDay;
  const Text folder = journalFolder(dataFolder);
  if (journalFolderIsALink(dataFolder)) return removed;
  auto expiredByAge = [&](const Text& path) {
    const std::optional<std::int64_t> modified = entryModifiedSeconds(path);
    return modified && *modified < cutoff;
  };
  auto pathOf = [&](const std::string& nativeName) -> std::optional<Text> {
    const std::optional<Text> name = textFromNativeName(nativeName);
    if (!name) return std::nullopt;
    return folder + pathSeparatorText() + *name;
  };

  // Names first, changes after: the folder is not altered while it is read.
  std::vector<std::string> journals;
  std::vector<std::string> keepFolders;
  {
    DirectoryReader reader(nativePath(folder));
    DirectoryEntry entry;
    while (reader.next(entry)) {
      if (entry.isLink) continue;
      if (!entry.isDirectory && runNameOf(entry.name, kJournalSuffix)) {
        journals.push_back(entry.name);
      } else if (entry.isDirectory && runNameOf(entry.name, kKeepSuffix)) {
        keepFolders.push_back(entry.name);
      }
    }
  }

  // The checked journals in the order they were made, with their checked start times.
  struct Checked {
    std::uint64_t sequence;
    std::int64_t time;
    std::string name;
  };
  std::vector<Checked> checked;
  std::vector<std::string> unchecked;
  for (const std::string& name : journals) {
    const std::optional<Text> path = pathOf(name);
    if (!path) continue;
    const JournalRead read = readJournal(*path, dataFolder);
    const std::optional<std::int64_t> time =
        read.problem == JournalProblem::none ? journalSeconds(read.contents.time) : std::nullopt;
    if (time) {
      checked.push_back({read.contents.sequence, *time, name});
    } else {
      unchecked.push_back(name);
    }
  }
  for (const Checked& journal : checked) {
    if (journal.time > now) {
      removed.clockBehind = true;
      return removed;
    }
  }
  std::sort(checked.begin(), checked.end(), [](const Checked& a, const Checked& b) {
    return std::tie(a.sequence, a.time, a.name) < std::tie(b.sequence, b.time, b.name);
  });
  std::set<std::string> expiredJournals;
  for (std::size_t i = 0; i + 1 < checked.size(); ++i) {
    if (checked[i].time < cutoff && checked[i + 1].time < cutoff)
      expiredJournals.insert(checked[i].name);
  }
  for (const std::string& name : unchecked) {
    if (const std::optional<Text> path = pathOf(name); path && expiredByAge(*path))
      expiredJournals.insert(name);
  }

  // A keep folder belongs to the journal of the same run name: it goes when that journal went,
  // stays while the journal stays (its undo needs the originals, however old they are), and
  // goes by its own age when it has no journal.
  std::set<std::string> removedRuns;
  std::set<std::string> keptRuns;
  for (const std::string& name : journals) {
    const std::string run = *runNameOf(name, kJournalSuffix);
    const std::optional<Text> path = pathOf(name);
    if (path && expiredJournals.contains(name) && removeFile(*path)) {
      ++removed.journals;
      removedRuns.insert(run);
    } else {
      keptRuns.insert(run);
    }
  }
  for (const std::string& name : keepFolders) {
    const std::string run = *runNameOf(name, kKeepSuffix);
    const std::optional<Text> path = pathOf(name);
    if (!path || keptRuns.contains(run)) continue;
    if ((removedRuns.contains(run) || expiredByAge(*path)) && removeFolderTree(*path))
      ++removed.keepFolders;
  }
  return removed;
}

}  // namespace idr
