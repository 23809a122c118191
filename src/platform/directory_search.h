#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace idr {

// Compares a file name with a wildcard pattern ("*" any run, "?" one byte), folding ASCII
// letters only, the way the file search of the system matches names.
bool matchesWildcard(std::string_view name, std::string_view pattern);

// Identifies a folder on its device, so a walk can tell when a link leads back into a folder
// it is already inside.
struct FolderIdentity {
  bool known = false;  // false where the platform cannot tell
  unsigned long long device = 0;
  unsigned long long inode = 0;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

struct DirectoryEntry {
  std::string name;          // bare name in the file system's encoding
  bool isDirectory = false;  // a link to a folder counts as a folder
  bool isLink = false;       // a symbolic link (to whatever it leads)
};

// The path with every link and "." or ".." resolved; empty when it does not exist.
std::string resolvedPath(const std::string& nativePath);

// True when `path` is `folder` or lies inside it (both resolved, folder without trailing
// separator).
bool isInsideFolder(const std::string& path, const std::string& folder);

// True when the system opens no path this long (a folder nested past its limit).
bool tooLongToOpen(const std::string& nativePath);

// The entries of one folder (without "." and ".."), in the order the file system returns them.
// The folder is held open until the reader is destroyed.
class DirectoryReader {
 public:
  explicit DirectoryReader(const std::string& nativeFolder);
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  bool isOpen() const;
  FolderIdentity identity() const;
  // False when no entry is left (or the folder could not be read).
  bool next(DirectoryEntry& entry);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace idr
