#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_operations.h"
#include "platform/files.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// A folder reached once, step by step without following any link, and then held by its handle:
// every file in it is reached through that handle. A folder swapped for a link (or moved away)
// after it was opened changes nothing about which files are read, renamed or written: they are
// the held folder's own, or the call fails. On POSIX systems the handle is a descriptor and the
// calls are openat, renameat and unlinkat with O_NOFOLLOW; on Windows each folder on the way is
// held open without following reparse points and without leave to be renamed or removed, and the
// folder's final path is checked against the one asked for.
//
// Names given to the calls are plain names in the folder: a name with a separator, "." or ".."
// is refused.
class HeldFolder {
 public:
  // The folder at `path` (absolute, without links, as canonicalFolder gives it), reached from the
  // file system's root with no link on the way. Nothing when a step is missing, a link or no
  // folder.
  static std::optional<HeldFolder> open(const Text& path);

  // The folder `relative` (names joined by the platform's separator; empty: `top` itself) below
  // `top`, reached through `top`'s handle with no link on the way: it lies inside `top` whatever
  // happens to the paths meanwhile. Nothing when a step is missing, a link, no folder or "..".
  static std::optional<HeldFolder> openBelow(const HeldFolder& top, const Text& relative);

  HeldFolder(HeldFolder&&) noexcept;
  HeldFolder& operator=(HeldFolder&&) noexcept;
  ~HeldFolder();

  // The path it was opened by, without a trailing separator.
  const Text& path() const { return path_; }

  // What the name is in the folder, a link not followed (a link is `other`).
  FileKind kindOf(const Text& name) const;
  // True when nothing at all has the name (not even a dangling link).
  bool lacks(const Text& name) const { return kindOf(name) == FileKind::missing; }

  // The content of the regular file `name` (no link, device or pipe), at most `limit` bytes;
  // nothing when it cannot be read that way.
  std::optional<Bytes> read(const Text& name, std::size_t limit = kWholeFile) const;
  // SHA-256 of the regular file's content; nothing as for read.
  std::optional<std::string> sha256(const Text& name) const;

  // Renames `from` to `to` within the folder, never replacing.
  RenameOutcome rename(const Text& from, const Text& to) const;
  // Removes the name (a file or a link, never what a link leads to); true when it is gone.
  bool remove(const Text& name) const;

  // Writes `data` under `name`, whole or not at all (a temporary beside it renamed into place).
  // `replace`: whether a file already there is replaced (it keeps its permissions) or the write
  // fails. A new file gets the user's default permissions.
  enum class Existing { replace, keep };
  bool write(const Text& name, const Bytes& data, Existing existing) const;

  // Copies the regular file `name` into `to` as `toName`, whole or not at all. The copy gets the
  // user's default permissions without write access for others, whatever the source's mode
  // (never setuid or setgid).
  bool copyTo(const Text& name, const HeldFolder& to, const Text& toName, Existing existing) const;

  // Removes the temporaries (kTemporaryPrefix) an interrupted run left in the folder; how many.
  int removeLeftoverTemporaries() const;

  static constexpr std::size_t kWholeFile = static_cast<std::size_t>(-1);

 private:
  struct Handles;
  HeldFolder(Text path, std::unique_ptr<Handles> handles);

  Text path_;
  std::unique_ptr<Handles> handles_;
};

// Whether `name` is a plain name in a folder: not empty, no separator, not "." or "..", no
// control character.
bool isPlainName(const Text& name);

}  // namespace idr
