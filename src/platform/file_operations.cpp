#include "platform/file_operations.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/native_path.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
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
  const fs::path source = toPath(from);
  const fs::path destination = toPath(to);
  // The partial copy carries the temporary prefix, so a run cut short leaves nothing that looks
  // like a user's file and the next run removes it.
  const fs::path part = toPath(temporaryBeside(to));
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
