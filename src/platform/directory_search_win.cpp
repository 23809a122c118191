#include "platform/directory_search.h"

#include <string>

#include <windows.h>

#include "platform/wide_path_win.h"

namespace idr {

bool tooLongToOpen(const std::string& nativePath) {
  // The longest path the wide calls take, counted in UTF-8 bytes, which is never fewer.
  return nativePath.size() >= 32767;
}

std::string resolvedPath(const std::string& nativePath) {
  const std::wstring wide = widePathFromUtf8(nativePath);
  if (wide.empty()) return {};
  HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::wstring path(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(
      handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  // "\\?\C:\..." for a drive: the ordinary form compares with the chosen folder's.
  if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() > 6 && path[5] == L':') path.erase(0, 4);
  return utf8FromWide(path);
}

struct DirectoryReader::State {
  HANDLE search = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found{};
  bool pending = false;  // `found` holds an entry not yet handed out
  FolderIdentity identity;
};

DirectoryReader::DirectoryReader(const std::string& nativeFolder)
    : state_(std::make_unique<State>()) {
  std::wstring folder = widePathFromUtf8(nativeFolder);
  if (folder.empty()) return;

  // The volume and file index name the folder itself, whatever junction or link led to it.
  HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info)) {
      state_->identity = {
          true, info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    CloseHandle(handle);
  }

  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  folder += L'*';
  state_->search = FindFirstFileExW(folder.c_str(), FindExInfoBasic, &state_->found,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  state_->pending = state_->search != INVALID_HANDLE_VALUE;
}

DirectoryReader::~DirectoryReader() {
  if (state_->search != INVALID_HANDLE_VALUE) FindClose(state_->search);
}

bool DirectoryReader::isOpen() const {
  return state_->search != INVALID_HANDLE_VALUE;
}

FolderIdentity DirectoryReader::identity() const {
  return state_->identity;
}

bool DirectoryReader::next(DirectoryEntry& entry) {
  while (state_->pending) {
    const WIN32_FIND_DATAW current = state_->found;
    state_->pending = FindNextFileW(state_->search, &state_->found) != 0;
    const wchar_t* name = current.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    entry.name = utf8FromWide(name);
    // A junction or a link to a folder carries the folder attribute too.
    entry.isDirectory = (current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isLink = (current.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return true;
  }
  return false;
}

}  // namespace idr
