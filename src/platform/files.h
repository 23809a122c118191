#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Paths are texts, converted exactly to the file system's encoding inside these calls.

// True when the path names an existing entry that is not a directory. An empty path is no file.
bool fileExists(const Text& path);

// The whole content of a regular file; empty when it cannot be read (devices, pipes and folders
// are not read).
Bytes readWholeFile(const Text& path);

// The first `limit` bytes of a regular file (fewer when it is shorter); empty on failure.
Bytes readFileStart(const Text& path, std::size_t limit);

// Writes `data` to a new file in the destination's folder and renames it over the destination,
// so a crash, a full disk or a failed write never leaves a truncated file behind. False (and
// the destination untouched) on any failure.
bool writeFileAtomically(const Text& path, const Bytes& data);

// As writeFileAtomically, but only the owner may read or write the file, from its first byte to
// its replacing the destination and after: for files that hold identity data.
bool writePrivateFileAtomically(const Text& path, const Bytes& data);

// What a path names, links followed.
enum class FileKind { missing, regular, folder, other };
FileKind fileKind(const Text& path);

// True when the path itself is a symbolic link (or, on Windows, any reparse point), whatever it
// points to.
bool isLink(const Text& path);

// A regular file named by the path itself: not a link, a folder, a device or a pipe.
bool isPlainFile(const Text& path);

// The absolute path of an existing folder with every link resolved and no "." or ".." part, and
// without a trailing separator; nothing when the path is no folder.
std::optional<Text> canonicalFolder(const Text& path);

// Creates a file only its owner may read or write, never replacing: the whole content appears
// under the name at once, or nothing does (also when the name is taken).
bool createPrivateFile(const Text& path, const Bytes& data);

// The size of a regular file; -1 when it is none.
long long fileSize(const Text& path);

// Lets only the owner into a folder (it holds identity-card photos); true when done.
bool makeFolderPrivate(const Text& path);

// True when this user may create files in the folder.
bool folderWritable(const Text& path);

// Removes a file (never a folder); true when it is gone afterwards.
bool removeFile(const Text& path);

// A file only its owner may read: the settings file that holds the key pair.
enum class PrivateFileState { read, missing, othersMayRead, notOwned, unreadable };
struct PrivateFile {
  PrivateFileState state = PrivateFileState::missing;
  Bytes content;
};
PrivateFile readPrivateFile(const Text& path);

// A file that only grows, one record at a time: each append reaches the disk before it returns,
// so what was appended survives a crash or a power cut. Created for the owner alone.
class AppendOnlyFile {
 public:
  explicit AppendOnlyFile(const Text& path);
  ~AppendOnlyFile();
  AppendOnlyFile(const AppendOnlyFile&) = delete;
  AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  bool append(std::string_view data);

 private:
  int fd_ = -1;
};

// A number kept in a file only the owner may read or write, advanced by one process at a time
// (the file is locked while it is read and written): the new number, above both the one the
// file held and `atLeast`. Nothing when the file cannot be made, locked or written, or holds
// anything but a number.
std::optional<std::uint64_t> advanceCounter(const Text& path, std::uint64_t atLeast);

// The names of the temporaries writeFileAtomically and copies make beside their destination
// begin with this; such a file is never a user's own.
inline constexpr char kTemporaryPrefix[] = ".idr-";

// A name for a temporary beside `path` that no other writer uses at the same time.
Text temporaryBeside(const Text& path);

// Removes the temporaries in `folder` that an interrupted run left behind (a process that no
// longer runs made them, or they are over a day old); gives how many went.
int removeLeftoverTemporaries(const Text& folder);

}  // namespace idr
