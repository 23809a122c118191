#include "platform/file_operations.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/native_path.h"

// POSIX systems; the Windows versions are in file_operations_win.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace idr {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const Text& text) {
  return fs::path(nativePath(text));
}

// A name beside the destination that no other copy uses at the same time.
fs::path temporarySibling(const fs::path& destination) {
  static std::atomic<unsigned> counter{0};
  fs::path name = destination;
  name += ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  return name;
}

}  // namespace

RenameOutcome renameWithoutReplacing(const Text& from, const Text& to) {
  const std::string source = nativePath(from);
  const std::string target = nativePath(to);
  auto outcomeOf = [](int error) {
    switch (error) {
      case 0:
        return RenameOutcome::renamed;
      case EEXIST:
      case ENOTEMPTY:
        return RenameOutcome::targetExists;
      case ENOENT:
        return RenameOutcome::sourceMissing;
      default:
        return RenameOutcome::failed;
    }
  };
#ifdef __linux__
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return RenameOutcome::renamed;
  if (errno != EINVAL && errno != ENOSYS) return outcomeOf(errno);
#endif
  // The file system cannot rename without replacing: a hard link claims the new name only when
  // it is free, then the old name goes.
  if (link(source.c_str(), target.c_str()) != 0) return outcomeOf(errno);
  if (unlink(source.c_str()) != 0) {
    const int error = errno;
    unlink(target.c_str());
    return outcomeOf(error);
  }
  return RenameOutcome::renamed;
}

bool copyFileReplacing(const Text& from, const Text& to) {
  const fs::path source = toPath(from);
  const fs::path destination = toPath(to);
  const fs::path part = temporarySibling(destination);
  std::error_code error;
  if (!fs::copy_file(source, part, fs::copy_options::overwrite_existing, error) || error) {
    fs::remove(part, error);
    return false;
  }
  fs::rename(part, destination, error);
  if (error) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return false;
  }
  return true;
}

bool folderExists(const Text& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(toPath(path), error);
}

bool createFolders(const Text& path) {
  if (path.empty()) return false;
  std::error_code error;
  fs::create_directories(toPath(path), error);
  return folderExists(path);
}

}  // namespace idr
