#include "platform/file_operations.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/files.h"
#include "platform/native_path.h"
#include "platform/replacement_file.h"

#ifndef _WIN32
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace idr {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const Text& text) {
#ifdef _WIN32
  return fs::u8path(nativePath(text));
#else
  return fs::path(nativePath(text));
#endif
}

}  // namespace

RenameOutcome renameWithoutReplacing(const Text& from, const Text& to) {
  const std::string source = nativePath(from);
  const std::string target = nativePath(to);
#ifdef _WIN32
  std::error_code error;
  if (!fs::exists(toPath(from), error)) return RenameOutcome::sourceMissing;
  if (fs::exists(toPath(to), error)) return RenameOutcome::targetExists;
  fs::rename(toPath(from), toPath(to), error);
  return error ? RenameOutcome::failed : RenameOutcome::renamed;
#else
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
#endif
}

bool copyFileReplacing(const Text& from, const Text& to) {
  // Non-blocking, so that opening a pipe cannot hang; only regular files are copied, and never
  // through a link (which could lead to any file of the user's).
  const FileDescriptor source(
      ::open(nativePath(from).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  struct stat info {};
  if (!source.valid() || ::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;

  ReplacementFile copy(nativePath(to));
  // Not zero-filled: every byte used is read first.
  constexpr std::size_t kBufferSize = std::size_t{1} << 20;
  const std::unique_ptr<char[]> buffer(new char[kBufferSize]);
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer.get(), kBufferSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    if (!copy.write(buffer.get(), static_cast<std::size_t>(got))) return false;
  }
  // The copy gets the permissions of its source.
  return copy.commit(info.st_mode);
}

bool copyFileWithoutReplacing(const Text& from, const Text& to) {
  const Text part = temporaryBeside(to);
  if (!copyFileReplacing(from, part)) return false;
  if (renameWithoutReplacing(part, to) == RenameOutcome::renamed) return true;
  removeFile(part);
  return false;
}

bool moveFileWithoutReplacing(const Text& from, const Text& to) {
  switch (renameWithoutReplacing(from, to)) {
    case RenameOutcome::renamed:
      return true;
    case RenameOutcome::failed:
      // Another file system (the user's data folder may lie on one): copy, then remove.
      return copyFileWithoutReplacing(from, to) && removeFile(from);
    default:
      return false;
  }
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
