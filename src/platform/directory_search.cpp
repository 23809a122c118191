/*
 * Matches file names against wildcard patterns, tests whether a path lies inside a folder by
 * comparing prefixes, and on POSIX systems resolves paths and lists folders. DirectoryReader keeps
 * an open DIR stream and the folder's device and inode in its State. next() skips "." and "..",
 * then takes each entry's folder and link flags from readdir's d_type, falling back to fstatat
 * relative to the open stream when the type is not a plain folder or file. A reader whose folder
 * could not be opened reports an unknown identity and no entries.
 */
#include "platform/directory_search.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace idr {

namespace {

// Only A to Z are lowered; bytes of multibyte UTF-8 pass unchanged, so non-ASCII letters must
// match byte for byte.
char foldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

#ifndef _WIN32
bool tooLongToOpen(const std::string& nativePath) {
  // PATH_MAX counts the terminating null, so a path of exactly PATH_MAX bytes is already too long.
  return nativePath.size() >= PATH_MAX;
}
#endif

bool matchesWildcard(std::string_view name, std::string_view pattern) {
  // Iterative match with backtracking to the last "*".
  std::size_t n = 0, p = 0;
  // starP is the last "*" seen and starN the name position up to which that star currently
  // reaches.
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    // Example, "a*c" against "abbc": "a" matches, the star records starP 1 and starN 1, "c" fails
    // on "b" twice and the star takes one more byte each time, then "c" matches the last byte.
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || foldAscii(pattern[p]) == foldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left at the end of the pattern match the empty rest of the name.
  if (p == pattern.size()) return true;
  // "*.*" also matches a name without a dot, as the system's search does.
  return pattern.substr(p) == ".*";
}

bool isInsideFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  if (path == folder) return true;
  // A folder ending in a separator, such as "/" or "C:\", already supplies the boundary, so any
  // longer path starting with it lies inside.
  const bool rootFolder = folder.back() == '/' || folder.back() == '\\';
  // The byte after the prefix must be a separator, so "/data/cards2" is not inside "/data/cards".
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (rootFolder || path[folder.size()] == '/' || path[folder.size()] == '\\');
}

// The Windows reader is in directory_search_win.cpp.
#ifndef _WIN32

std::string resolvedPath(const std::string& nativePath) {
  // With a null buffer realpath allocates the result, which is freed once copied.
  char* resolved = realpath(nativePath.c_str(), nullptr);
  if (!resolved) return {};
  std::string path(resolved);
  std::free(resolved);
  return path;
}

struct DirectoryReader::State {
  DIR* dir = nullptr;
  FolderIdentity identity;
};

DirectoryReader::DirectoryReader(const std::string& nativeFolder)
    : state_(std::make_unique<State>()) {
  state_->dir = opendir(nativeFolder.c_str());
  if (!state_->dir) return;
  struct stat info {};
  // fstat on the stream's own descriptor identifies the folder actually opened; if it fails the
  // identity stays unknown.
  if (fstat(dirfd(state_->dir), &info) == 0) {
    state_->identity = {true, static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino)};
  }
}

DirectoryReader::~DirectoryReader() {
  if (state_->dir) closedir(state_->dir);
}

bool DirectoryReader::isOpen() const {
  return state_->dir != nullptr;
}

FolderIdentity DirectoryReader::identity() const {
  return state_->identity;
}

bool DirectoryReader::next(DirectoryEntry& entry) {
  if (!state_->dir) return false;
  while (const dirent* found = readdir(state_->dir)) {
    const char* name = found->d_name;
    // Skipping "." and ".." keeps a walk from looping on the folder itself or climbing out of it.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    entry.name.assign(name);
    // A link is marked before the switch; the default branch then decides whether it leads to a
    // folder.
    entry.isLink = found->d_type == DT_LNK;
    switch (found->d_type) {
      case DT_DIR:
        entry.isDirectory = true;
        break;
      case DT_REG:
        entry.isDirectory = false;
        break;
      default: {
        // Links and file systems that do not report the type: look at the entry itself, then at
        // what it leads to.
        struct stat info {};
        // Only an unknown type needs the look without following to learn whether the entry is a
        // link; for DT_LNK that is already known.
        if (found->d_type == DT_UNKNOWN &&
            fstatat(dirfd(state_->dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0)
          entry.isLink = S_ISLNK(info.st_mode);
        // This call follows links, so a link to a folder counts as a folder, and a broken link or
        // a failed call counts as not one.
        entry.isDirectory =
            fstatat(dirfd(state_->dir), name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        break;
      }
    }
    return true;
  }
  // readdir returns null both at the end and on error, so both end the listing the same way.
  return false;
}

#endif

}  // namespace idr
