#include "platform/file_operations.h"

#include <atomic>
#include <string>

#include <windows.h>

#include "platform/wide_path_win.h"

namespace idr {

namespace {

DWORD attributesOf(const std::wstring& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

// A name beside the destination that no other copy uses at the same time.
std::wstring temporarySibling(const std::wstring& destination) {
  static std::atomic<unsigned> counter{0};
  return destination + L".part-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter++);
}

}  // namespace

RenameOutcome renameWithoutReplacing(const Text& from, const Text& to) {
  const std::wstring source = widePath(from);
  const std::wstring target = widePath(to);
  if (source.empty() || target.empty()) return RenameOutcome::failed;
  // Without MOVEFILE_REPLACE_EXISTING the system refuses a taken name in the same step as the
  // rename, so no other program can slip a file in between a check and the move.
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
    return RenameOutcome::renamed;
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return RenameOutcome::targetExists;
    case ERROR_FILE_NOT_FOUND:
      return RenameOutcome::sourceMissing;
    case ERROR_PATH_NOT_FOUND:
      // Either name's folder may be missing: only the source's makes the source missing.
      return attributesOf(source) == INVALID_FILE_ATTRIBUTES ? RenameOutcome::sourceMissing
                                                             : RenameOutcome::failed;
    default:
      return RenameOutcome::failed;
  }
}

bool copyFileReplacing(const Text& from, const Text& to) {
  const std::wstring source = widePath(from);
  const std::wstring destination = widePath(to);
  if (source.empty() || destination.empty()) return false;
  const std::wstring part = temporarySibling(destination);
  if (!CopyFileW(source.c_str(), part.c_str(), TRUE)) {
    if (GetLastError() != ERROR_FILE_EXISTS) DeleteFileW(part.c_str());
    return false;
  }
  if (!MoveFileExW(part.c_str(), destination.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(part.c_str());
    return false;
  }
  return true;
}

bool copyFileWithoutReplacing(const Text& from, const Text& to) {
  const std::wstring source = widePath(from);
  const std::wstring destination = widePath(to);
  if (source.empty() || destination.empty()) return false;
  const std::wstring part = temporarySibling(destination);
  if (!CopyFileW(source.c_str(), part.c_str(), TRUE)) {
    if (GetLastError() != ERROR_FILE_EXISTS) DeleteFileW(part.c_str());
    return false;
  }
  // Without MOVEFILE_REPLACE_EXISTING a taken name is refused in the same step.
  if (!MoveFileExW(part.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(part.c_str());
    return false;
  }
  return true;
}

bool moveFileWithoutReplacing(const Text& from, const Text& to) {
  const std::wstring source = widePath(from);
  const std::wstring destination = widePath(to);
  return !source.empty() && !destination.empty() &&
         MoveFileExW(source.c_str(), destination.c_str(),
                     MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
}

bool folderExists(const Text& path) {
  if (path.empty()) return false;
  const DWORD attributes = attributesOf(widePath(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool createFolders(const Text& path) {
  if (path.empty()) return false;
  const std::wstring wide = widePath(path);
  // Each parent in turn; those that exist (and the drive or share at the start, which cannot be
  // created) simply fail.
  for (std::size_t at = wide.find_first_of(L"\\/"); at != std::wstring::npos;
       at = wide.find_first_of(L"\\/", at + 1)) {
    if (at > 0) CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(wide.c_str(), nullptr);
  return folderExists(path);
}

}  // namespace idr
