#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/native_path.h"
#include "platform/replacement_file.h"

namespace idr {
bool fileExists(const Text& path) {
  if (path.empty()) return false;
  std::string native = nativePath(path);
  if (native.empty()) return false;
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) return false;
  return !S_ISDIR(info.st_mode);
}

Bytes readWholeFile(const Text& path) {
  return readFileStart(path, std::numeric_limits<std::size_t>::max());
}

Bytes readFileStart(const Text& path, std::size_t limit) {
  if (path.empty()) return {};
  std::string native = nativePath(path);
  if (native.empty()) return {};
  // Non-blocking, so that opening a pipe cannot hang; only regular files are read (a device
  // such as /dev/zero would never end).
  FileDescriptor file(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return {};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};

  std::string data;
  // The size is a hint only: the file may grow or shrink while it is read.
  const std::size_t expected = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  data.resize(std::min(limit, expected + 1));
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == data.size())
      data.resize(std::min(limit, std::max<std::size_t>(data.size() * 2, 65536)));
    ssize_t got = ::read(file.get(), data.data() + filled, data.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  data.resize(filled);
  return Bytes(std::move(data));
}

bool writeFileAtomically(const Text& path, const Bytes& data) {
  if (path.empty()) return false;
  const std::string native = nativePath(path);
  if (native.empty() || native.back() == '/') return false;

  // A replacement keeps the permissions of the file it replaces.
  std::optional<mode_t> mode;
  struct stat existing {};
  if (::stat(native.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return false;
    mode = existing.st_mode;
  }
  ReplacementFile file(native);
  return file.write(data.data(), data.size()) && file.commit(mode);
}

}  // namespace idr
