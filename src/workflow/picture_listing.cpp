#include <string>
#include <vector>

#include "platform/directory_search.h"
#include "platform/native_path.h"
#include "workflow/workflows.h"

namespace idr {

namespace {

const char* picturePattern(int suffixIndex) {
  switch (suffixIndex) {
    case 0:
      return "*.jpg";
    case 1:
      return "*.png";
    case 2:
      return "*.bmp";
    default:
      return nullptr;
  }
}

const Text& separatorText() {
  static const Text separator(std::string(1, kPathSeparator));
  return separator;
}

// The walk keeps each folder both as the 936 text the list shows and as the file system's own
// name, so folders are opened by their exact names.
void walk(Controls& controls, Text folder, std::string nativeFolder,
          std::vector<FolderIdentity>& inside, const StopFlag* stop) {
  controls.processPendingEvents();
  if (stop && stop->requested()) return;
  // Looked at character by character: a second byte 0x5C of a Chinese character is no separator.
  if (folder.findLast(separatorText()) != folder.length() || folder.empty()) {
    folder += separatorText();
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
    const char* pattern = picturePattern(controls.suffixIndex());
    DirectoryEntry entry;
    while (reader.next(entry)) {
      if (entry.isDirectory) {
        if (entry.name[0] != '.') subfolders.push_back(entry.name);
      } else if (pattern && matchesWildcard(entry.name, pattern)) {
        controls.insertPicture(0, folder + textFromNativePath(entry.name));
      }
    }
  }  // one folder open per level at a time

  inside.push_back(identity);
  for (const std::string& name : subfolders) {
    if (stop && stop->requested()) break;
    walk(controls, folder + textFromNativePath(name), nativeFolder + name, inside, stop);
  }
  inside.pop_back();
}

}  // namespace

void listPictureFolder(Controls& controls, const Text& folder, const StopFlag* stop) {
  if (folder.empty()) return;
  std::vector<FolderIdentity> inside;
  walk(controls, folder, nativePath(folder), inside, stop);
}

}  // namespace idr
