#include "platform/file_operations.h"

#include <string>

#include <windows.h>

#include "platform/files.h"
#include "platform/wide_path_win.h"

namespace idr {

namespace {

DWORD attributesOf(const std::wstring& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

enum class ExistingDestination { replace, keep };

// The whole copy reaches the disk under a temporary's name beside the destination (the name
// removeLeftoverTemporaries knows), then takes the destination's name in one step: a crash
// leaves either no file or the whole copy under that name. Keeping a taken name is the system's
// own refusal in that same step (no MOVEFILE_REPLACE_EXISTING), so nothing slips in between.
bool copyThroughTemporary(const Text& from, const Text& to, ExistingDestination existing) {
  const std::wstring source = widePath(from);
  const std::wstring destination = widePath(to);
  if (source.empty() || destination.empty()) return false;
  const std::wstring part = widePath(temporaryBeside(to));
  if (part.empty()) return false;
  // Fails on a taken temporary's name rather than writing into somebody else's file.
  if (!CopyFileW(source.c_str(), part.c_str(), TRUE)) {
    if (GetLastError() != ERROR_FILE_EXISTS) DeleteFileW(part.c_str());
    return false;
  }
  // CopyFileW leaves the data in the system's cache: flush it before the name is taken.
  const HANDLE written = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool flushed = written != INVALID_HANDLE_VALUE && FlushFileBuffers(written);
  if (written != INVALID_HANDLE_VALUE) CloseHandle(written);
  if (!flushed) {
    DeleteFileW(part.c_str());
    return false;
  }
  const DWORD flags = MOVEFILE_WRITE_THROUGH |
                      (existing == ExistingDestination::replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(part.c_str(), destination.c_str(), flags)) {
    DeleteFileW(part.c_str());
    return false;
  }
  return true;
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
  return copyThroughTemporary(from, to, ExistingDestination::replace);
}

bool copyFileWithoutReplacing(const Text& from, const Text& to) {
  return copyThroughTemporary(from, to, ExistingDestination::keep);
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
