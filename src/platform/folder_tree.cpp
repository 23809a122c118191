#include "platform/folder_tree.h"

#include <cerrno>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_descriptor.h"
#include "platform/native_path.h"

namespace idr {

namespace {

// Deeper than anything this program makes; a deeper tree is not removed rather than risking
// the stack.
constexpr int kMaxDepth = 32;

// Empties the folder open as `folder`. Every entry is opened relative to its parent's
// descriptor without following links, so a link swapped in during the walk leads nowhere.
bool removeContents(int folder, int depth) {
  if (depth > kMaxDepth) return false;
  const int listing = ::dup(folder);
  if (listing < 0) return false;
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    ::close(listing);
    return false;
  }
  bool removedAll = true;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      removedAll = removedAll && errno == ENOENT;
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      FileDescriptor child(
          ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      const bool emptied = child.valid() && removeContents(child.get(), depth + 1);
      removedAll = emptied && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && removedAll;
    } else {
      removedAll = ::unlinkat(folder, name.c_str(), 0) == 0 && removedAll;
    }
  }
  ::closedir(stream);
  return removedAll;
}

}  // namespace

bool createPrivateFolders(const Text& path) {
  const std::string native = nativePath(path);
  if (native.empty()) return false;
  // Each missing folder on the way is made with the owner's bits only; mkdir on one that is
  // there fails harmlessly and leaves its mode alone.
  for (std::size_t at = native.find('/', 1); at != std::string::npos;
       at = native.find('/', at + 1)) {
    ::mkdir(native.substr(0, at).c_str(), 0700);
  }
  ::mkdir(native.c_str(), 0700);
  struct stat info {};
  return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::int64_t> entryModifiedSeconds(const Text& path) {
  const std::string native = nativePath(path);
  struct stat info {};
  if (native.empty() || ::lstat(native.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtime);
}

bool removeFolderTree(const Text& path) {
  const std::string native = nativePath(path);
  if (native.empty()) return false;
  FileDescriptor folder(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return false;
  return removeContents(folder.get(), 0) && ::rmdir(native.c_str()) == 0;
}

}  // namespace idr
