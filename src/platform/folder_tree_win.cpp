#include "platform/folder_tree.h"

#include <string>

#include <windows.h>

#include "platform/file_operations.h"
#include "platform/wide_path_win.h"

namespace idr {

namespace {

constexpr int kMaxDepth = 32;
// 100-nanosecond steps between 1601 (FILETIME) and 1970.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;

bool isLinkOrJunction(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool removeContents(const std::wstring& folder, int depth) {
  if (depth > kMaxDepth) return false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool removedAll = true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A junction or a link to a folder goes as the link itself; its target is not entered.
      const bool emptied = isLinkOrJunction(attributes) || removeContents(path, depth + 1);
      removedAll = emptied && RemoveDirectoryW(path.c_str()) != 0 && removedAll;
    } else {
      removedAll = DeleteFileW(path.c_str()) != 0 && removedAll;
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  return removedAll;
}

}  // namespace

// The user's profile folders are the user's own already; the permissions of Windows are lists
// of users, which this program leaves as the system makes them.
bool createPrivateFolders(const Text& path) {
  return createFolders(path);
}

std::optional<std::int64_t> entryModifiedSeconds(const Text& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  const std::int64_t ticks =
      (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime;
  return (ticks - kEpochDifference) / 10000000;
}

bool removeFolderTree(const Text& path) {
  const std::wstring wide = widePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      isLinkOrJunction(attributes))
    return false;
  return removeContents(wide, 0) && RemoveDirectoryW(wide.c_str()) != 0;
}

}  // namespace idr
