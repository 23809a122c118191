#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/directory_search.h"
#include "platform/native_path.h"
#include "workflow/picture_listing.h"

namespace idr {

namespace {

// Names repeat from folder to folder (every person folder holds the same two keywords), so each
// distinct name is converted once per listing.
class NameConversions {
 public:
  const Text& operator()(const std::string& name) {
    if (cache_.size() > kMaxEntries) cache_.clear();
    auto [it, added] = cache_.try_emplace(name);
    if (added) it->second = textFromNativePath(name);
    return it->second;
  }

 private:
  static constexpr std::size_t kMaxEntries = 4096;
  std::unordered_map<std::string, Text> cache_;
};

struct Walk {
  const ListingSink& sink;
  std::string pattern;  // "*<suffix>"
  const StopFlag* stop;
  std::vector<FolderIdentity> inside;
  NameConversions names;
};

// The walk keeps each folder both as the 936 text the list shows and as the file system's own
// name, so folders are opened by their exact names.
void walk(Walk& w, Text folder, std::string nativeFolder) {
  const StopFlag* stop = w.stop;
  std::vector<FolderIdentity>& inside = w.inside;
  if (w.sink.enteringFolder) w.sink.enteringFolder();
  if (stop && stop->requested()) return;
  // Looked at character by character: a second byte 0x5C of a Chinese character is no separator.
  if (folder.findLast(pathSeparatorText()) != folder.length() || folder.empty()) {
    folder += pathSeparatorText();
    nativeFolder += kPathSeparator;
  }

  std::vector<std::string> subfolders;
  FolderIdentity identity;
  {
    DirectoryReader reader(nativeFolder);
    if (!reader.isOpen()) return;
    identity = reader.identity();
    for (const FolderIdentity& outer : inside) {
      if (identity.known && outer == identity) return;  // a link back into the walk
    }
    const std::string& pattern = w.pattern;
    DirectoryEntry entry;
    while (reader.next(entry)) {
      if (entry.isDirectory) {
        if (entry.name[0] != '.') subfolders.push_back(entry.name);
      } else if (!pattern.empty() && matchesWildcard(entry.name, pattern)) {
        w.sink.found(folder + w.names(entry.name));
      }
    }
  }  // one folder open per level at a time

  inside.push_back(identity);
  for (const std::string& name : subfolders) {
    if (stop && stop->requested()) break;
    walk(w, folder + w.names(name), nativeFolder + name);
  }
  inside.pop_back();
}

}  // namespace

void listPictures(const Text& folder, const Text& suffix, const ListingSink& sink,
                  const StopFlag* stop) {
  if (folder.empty()) return;
  Walk w{sink, suffix.empty() ? std::string() : "*" + suffix.str(), stop, {}, {}};
  walk(w, folder, nativePath(folder));
}

std::vector<Text> listedRows(const Text& folder, const Text& suffix, const StopFlag* stop) {
  std::vector<Text> rows;
  listPictures(folder, suffix, {[&rows](const Text& path) { rows.push_back(path); }, {}}, stop);
  std::reverse(rows.begin(), rows.end());
  return rows;
}

}  // namespace idr
