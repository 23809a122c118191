#include "workflow/picture_listing.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/directory_search.h"
#include "platform/native_path.h"
#include "workflow/run_defaults.h"

namespace idr {

namespace {

// Names repeat from folder to folder (every person folder holds the same two keywords), so each
// distinct name is converted once per listing.
class NameConversions {
 public:
  const std::optional<Text>& operator()(const std::string& name) {
    if (cache_.size() > kMaxEntries) cache_.clear();
    auto [it, added] = cache_.try_emplace(name);
    if (added) it->second = textFromNativeName(name);
    return it->second;
  }

 private:
  static constexpr std::size_t kMaxEntries = 4096;
  std::unordered_map<std::string, std::optional<Text>> cache_;
};

struct Walk {
  const ListingSink& sink;
  std::vector<std::string> patterns;  // "*<suffix>" for every spelling
  const StopFlag* stop;
  std::string resolvedRoot;  // links are followed only where they stay inside it
  std::set<std::pair<unsigned long long, unsigned long long>> visited;  // device, inode
  NameConversions names;

  bool matches(const std::string& name) const {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&name](const std::string& p) { return matchesWildcard(name, p); });
  }
  // A link is followed only when it ends inside the chosen folder: a link to "/" must not turn
  // the listing into a walk of the whole disk, nor a link to a stranger's picture send it off.
  bool staysInside(const std::string& nativePath) const {
    return isInsideFolder(resolvedPath(nativePath), resolvedRoot);
  }
  void unusable(const Text& folder, const std::string& name) const {
    if (sink.unusableName) sink.unusableName(folder + shownNativeName(name));
  }
};

// The walk keeps each folder both as the text the list shows and as the file system's own name,
// so folders are opened by their exact names.
void walk(Walk& w, Text folder, std::string nativeFolder) {
  const StopFlag* stop = w.stop;
  if (w.sink.enteringFolder) w.sink.enteringFolder();
  if (stop && stop->requested()) return;
  // Looked at character by character: a second byte 0x5C of a Chinese character is no separator.
  if (folder.findLast(pathSeparatorText()) != folder.length() || folder.empty()) {
    folder += pathSeparatorText();
    nativeFolder += kPathSeparator;
  }

  std::vector<std::string> subfolders;
  std::vector<std::string> pictures;
  {
    DirectoryReader reader(nativeFolder);
    if (!reader.isOpen()) {
      if (w.sink.unopenedFolder) w.sink.unopenedFolder(folder);
      return;
    }
    const FolderIdentity identity = reader.identity();
    if (identity.known) {
      // Every real folder once, whichever way (link, bind) the walk reaches it.
      if (!w.visited.emplace(identity.device, identity.inode).second) return;
    }
    DirectoryEntry entry;
    while (reader.next(entry)) {
      if (entry.isDirectory) {
        if (entry.name[0] == '.') continue;
        if (entry.isLink && !w.staysInside(nativeFolder + entry.name)) continue;
        subfolders.push_back(entry.name);
      } else if (w.matches(entry.name)) {
        if (entry.isLink && !w.staysInside(nativeFolder + entry.name)) continue;
        pictures.push_back(entry.name);
      }
    }
  }  // one folder open per level at a time

  // A clerk numbers folders person1 ... person12 and reads them in that order.
  std::sort(pictures.begin(), pictures.end(), naturallyBefore);
  std::sort(subfolders.begin(), subfolders.end(), naturallyBefore);
  for (const std::string& nativeName : pictures) {
    const std::optional<Text>& name = w.names(nativeName);
    if (name) {
      w.sink.found(folder + *name);
    } else {
      w.unusable(folder, nativeName);
    }
  }

  for (const std::string& nativeName : subfolders) {
    if (stop && stop->requested()) break;
    const std::optional<Text>& name = w.names(nativeName);
    if (!name) {
      w.unusable(folder, nativeName);
      continue;
    }
    walk(w, folder + *name, nativeFolder + nativeName);
  }
}

}  // namespace

void listPictures(const Text& folder, const Text& suffix, const ListingSink& sink,
                  const StopFlag* stop) {
  if (folder.empty()) return;
  const std::string nativeFolder = nativePath(folder);
  if (nativeFolder.empty()) return;
  Walk w{sink, {}, stop, resolvedPath(nativeFolder), {}, {}};
  for (const Text& spelling : defaults::suffixSpellings(suffix))
    w.patterns.push_back("*" + nativePath(spelling));
  if (w.patterns.empty()) return;
  walk(w, folder, nativeFolder);
}

std::vector<Text> listedRows(const Text& folder, const Text& suffix, const StopFlag* stop,
                             std::vector<Text>* unusable, std::vector<Text>* unopened) {
  std::vector<Text> rows;
  ListingSink sink{[&rows](const Text& path) { rows.push_back(path); }, {}, {}};
  if (unusable) sink.unusableName = [unusable](const Text& shown) { unusable->push_back(shown); };
  if (unopened) sink.unopenedFolder = [unopened](const Text& path) { unopened->push_back(path); };
  listPictures(folder, suffix, sink, stop);
  return rows;
}

bool naturallyBefore(std::string_view a, std::string_view b) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  std::size_t j = 0;
  int zeros = 0;  // the first difference in leading zeros: the last word
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t ai = i;
      std::size_t bj = j;
      while (ai < a.size() && a[ai] == '0') ++ai;
      while (bj < b.size() && b[bj] == '0') ++bj;
      std::size_t aEnd = ai;
      std::size_t bEnd = bj;
      while (aEnd < a.size() && isDigit(a[aEnd])) ++aEnd;
      while (bEnd < b.size() && isDigit(b[bEnd])) ++bEnd;
      // Leading zeros aside, a longer run of digits is the larger number.
      if (aEnd - ai != bEnd - bj) return aEnd - ai < bEnd - bj;
      if (const int order = a.substr(ai, aEnd - ai).compare(b.substr(bj, bEnd - bj)); order != 0)
        return order < 0;
      if (zeros == 0 && ai - i != bj - j) zeros = ai - i < bj - j ? -1 : 1;
      i = aEnd;
      j = bEnd;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return zeros < 0;
}

}  // namespace idr
