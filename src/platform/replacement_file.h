#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <sys/types.h>

#include "platform/file_descriptor.h"

namespace idr {

// A name for a temporary that no other writer uses at the same time, in this process or another:
// kTemporaryPrefix, the process id, a counter and a random value (".idr-<pid>-<n>-<random>").
std::string uniqueTemporaryName();

// removeLeftoverTemporaries for the folder open at the descriptor `folder`.
int removeLeftoverTemporariesIn(int folder);

// The one way files are replaced: the new content goes into a fresh, uniquely named file beside
// the destination (".idr-<unique>", so the rename stays on one file system and nobody else's
// file or a planted link is ever written to), reaches the disk, and is then renamed over the
// destination. A crash, a full disk or a failed write leaves the destination as it was; a
// replacement not committed is removed.
// Who may read the replacement while it is written: anyone the umask lets in, or its owner
// alone from the first byte on (for identity data).
enum class NewFileAccess { byUmask, ownerOnly };

class ReplacementFile {
 public:
  // `destination` is a native path. valid() is false when no file could be made beside it.
  explicit ReplacementFile(std::string destination, NewFileAccess access = NewFileAccess::byUmask);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool valid() const { return file_.valid(); }
  bool write(const char* data, std::size_t size);

  // Gives the file the permission bits `mode` (unchanged from a new file's 0666 less the umask
  // when absent), flushes it to disk and renames it over the destination. False, with the
  // destination untouched, on any failure.
  bool commit(std::optional<mode_t> mode);

 private:
  std::string destination_;
  std::string temporary_;
  FileDescriptor file_;
  bool ok_ = true;
};

}  // namespace idr
