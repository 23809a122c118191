#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/native_path.h"
#include "platform/wide_path_win.h"

namespace idr {
namespace {

// Closes a file handle when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  ~FileHandle() { close(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool close() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

bool writeAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Process id, a per-process counter and a random value: unique among simultaneous writers in
// this process and others.
std::wstring uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter.fetch_add(1)) +
         L"-" + std::to_wstring(random() & 0xFFFFFFFFu);
}

std::wstring folderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  return path.substr(0, slash);
}

DWORD attributesOf(const std::wstring& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

}  // namespace

bool fileExists(const Text& path) {
  if (path.empty()) return false;
  const DWORD attributes = attributesOf(widePath(path));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Bytes readWholeFile(const Text& path) {
  return readFileStart(path, std::numeric_limits<std::size_t>::max());
}

Bytes readFileStart(const Text& path, std::size_t limit) {
  if (path.empty()) return {};
  const std::wstring wide = widePath(path);
  if (wide.empty()) return {};
  // Others may go on reading, writing or renaming the file meanwhile, as on POSIX systems.
  FileHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return {};
  // Disk files only: a device, pipe or console would never end or could block.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return {};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return {};

  std::string data;
  // The size is a hint only: the file may grow or shrink while it is read.
  const auto expected = static_cast<std::size_t>(std::max<LONGLONG>(size.QuadPart, 0));
  data.resize(std::min(limit, expected + 1));
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == data.size())
      data.resize(std::min(limit, std::max<std::size_t>(data.size() * 2, 65536)));
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - filled, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file.get(), data.data() + filled, chunk, &got, nullptr)) return {};
    if (got == 0) break;
    filled += got;
  }
  data.resize(filled);
  return Bytes(std::move(data));
}

bool writeFileAtomically(const Text& path, const Bytes& data) {
  if (path.empty()) return false;
  const std::wstring destination = widePath(path);
  if (destination.empty() || destination.back() == L'\\' || destination.back() == L'/')
    return false;
  const DWORD existing = attributesOf(destination);
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)) return false;

  // A fresh, uniquely named file beside the destination, so the replacement stays on one volume
  // and nobody else's file is ever written to (CREATE_NEW fails on any existing name, links
  // included).
  std::wstring temporary;
  FileHandle file(INVALID_HANDLE_VALUE);
  for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
    temporary = folderOf(destination) + L"\\.idr-" + uniqueSuffix();
    file = FileHandle(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  if (!file.valid()) return false;

  // The data reaches the disk before the file takes the destination's name: the photo being
  // replaced is a person's only identity-card picture, and a power cut must not leave it empty.
  bool ok = writeAll(file.get(), data.data(), data.size()) && FlushFileBuffers(file.get());
  ok = file.close() && ok;
  if (ok) {
    // ReplaceFileW keeps the replaced file's attributes and permissions, as the POSIX version
    // keeps its mode; where it cannot (another volume, a file system without support), a
    // write-through move replaces the file in one step as well.
    // Another writer replacing the same file at this moment holds it open for a short while
    // (ERROR_ACCESS_DENIED or a sharing violation): try again a few times before giving up.
    bool replaced = false;
    for (int attempt = 0; attempt < 20 && !replaced; ++attempt) {
      if (attempt > 0) Sleep(5);
      replaced = existing != INVALID_FILE_ATTRIBUTES &&
                 ReplaceFileW(destination.c_str(), temporary.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
      if (!replaced)
        replaced = MoveFileExW(temporary.c_str(), destination.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      const DWORD error = replaced ? 0 : GetLastError();
      if (!replaced && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    }
    ok = replaced;
  }
  if (!ok) DeleteFileW(temporary.c_str());
  return ok;
}

bool writePrivateFileAtomically(const Text& path, const Bytes& data) {
  // A new file in the user's folders inherits the folder's access list, which on Windows lets
  // in the owner (and administrators) only; a replaced file keeps the list it had.
  return writeFileAtomically(path, data);
}

FileKind fileKind(const Text& path) {
  const DWORD attributes = attributesOf(widePath(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::other;
  return FileKind::regular;
}

bool isLink(const Text& path) {
  const DWORD attributes = attributesOf(widePath(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool isPlainFile(const Text& path) {
  const DWORD attributes = attributesOf(widePath(path));
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes &
           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT));
}

std::optional<Text> canonicalFolder(const Text& path) {
  const std::wstring wide = widePath(path);
  if (wide.empty()) return std::nullopt;
  FileHandle folder(CreateFileW(wide.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(folder.get(), &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  std::wstring resolved(32768, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(folder.get(), resolved.data(), static_cast<DWORD>(resolved.size()),
                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= resolved.size()) return std::nullopt;
  resolved.resize(length);
  // "\\?\C:\..." back to "C:\...": the form the rest of the program writes.
  if (resolved.starts_with(L"\\\\?\\UNC\\"))
    resolved = L"\\" + resolved.substr(7);
  else if (resolved.starts_with(L"\\\\?\\"))
    resolved = resolved.substr(4);
  return textFromNativeName(utf8FromWide(resolved));
}

bool createPrivateFile(const Text& path, const Bytes& data) {
  const std::wstring wide = widePath(path);
  if (wide.empty()) return false;
  const std::wstring part = folderOf(wide) + L"\\.idr-" + uniqueSuffix();
  {
    FileHandle file(CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    if (!writeAll(file.get(), data.data(), data.size()) || !FlushFileBuffers(file.get())) {
      file.close();
      DeleteFileW(part.c_str());
      return false;
    }
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  const bool moved = MoveFileExW(part.c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  if (!moved) DeleteFileW(part.c_str());
  return moved;
}

std::optional<std::uint64_t> advanceCounter(const Text& path, std::uint64_t atLeast) {
  const std::wstring wide = widePath(path);
  if (wide.empty()) return std::nullopt;
  // Opened by one process at a time (no sharing): the others wait their turn below.
  FileHandle file(INVALID_HANDLE_VALUE);
  for (int attempt = 0; attempt < 200 && !file.valid(); ++attempt) {
    file = FileHandle(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid() && GetLastError() != ERROR_SHARING_VIOLATION) return std::nullopt;
    if (!file.valid()) Sleep(10);
  }
  if (!file.valid()) return std::nullopt;
  char buffer[32];
  DWORD got = 0;
  if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
  std::string_view text(buffer, got);
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.size() > 19) return std::nullopt;
  std::uint64_t held = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    held = held * 10 + static_cast<std::uint64_t>(c - '0');
  }
  const std::uint64_t next = std::max(held, atLeast) + 1;
  const std::string out = std::to_string(next) + "\n";
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) ||
      !writeAll(file.get(), out.data(), out.size()) || !SetEndOfFile(file.get()) ||
      !FlushFileBuffers(file.get()))
    return std::nullopt;
  return next;
}

long long fileSize(const Text& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::wstring wide = widePath(path);
  if (wide.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The user's profile folders are the user's own already; the permissions of Windows are lists
// of users, which this program leaves as the system makes them.
bool makeFolderPrivate(const Text& path) {
  return fileKind(path) == FileKind::folder;
}

bool folderWritable(const Text& path) {
  if (fileKind(path) != FileKind::folder) return false;
  // The one sure answer: a file made there (and gone again when closed).
  const std::wstring probe = widePath(path) + L"\\.idr-" + uniqueSuffix();
  FileHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return file.valid();
}

bool removeFile(const Text& path) {
  const std::wstring wide = widePath(path);
  if (wide.empty()) return false;
  if (DeleteFileW(wide.c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Windows has no owner-only mode bits to check: the file in the user's profile is read as it is.
PrivateFile readPrivateFile(const Text& path) {
  switch (fileKind(path)) {
    case FileKind::missing:
      return {PrivateFileState::missing, {}};
    case FileKind::regular:
      return {PrivateFileState::read, readFileStart(path, 1 << 16)};
    default:
      return {PrivateFileState::unreadable, {}};
  }
}

AppendOnlyFile::AppendOnlyFile(const Text& path) {
  const std::wstring wide = widePath(path);
  if (wide.empty()) return;
  fd_ = _wopen(wide.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
}

AppendOnlyFile::~AppendOnlyFile() {
  if (fd_ >= 0) _close(fd_);
}

bool AppendOnlyFile::append(std::string_view data) {
  if (fd_ < 0) return false;
  while (!data.empty()) {
    const int written = _write(fd_, data.data(),
                               static_cast<unsigned>(std::min<std::size_t>(data.size(), 1u << 30)));
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return _commit(fd_) == 0;
}

Text temporaryBeside(const Text& path) {
  const int cut = std::max(path.findLast("/"), path.findLast("\\"));
  const Text folder = cut > 0 ? path.left(cut - 1) : Text(".");
  return folder + "\\" + Text(std::string(kTemporaryPrefix) + utf8FromWide(uniqueSuffix()));
}

int removeLeftoverTemporaries(const Text& folder) {
  const std::wstring wide = widePath(folder);
  if (wide.empty()) return 0;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((wide + L"\\.idr-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int removed = 0;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    // ".idr-<pid>-<counter>-<random>": the process that made it, if it still runs, may be writing.
    const std::wstring name = found.cFileName;
    const DWORD pid = static_cast<DWORD>(wcstoul(name.c_str() + 5, nullptr, 10));
    if (pid == 0 || std::count(name.begin(), name.end(), L'-') != 3) continue;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    const bool running = process != nullptr && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (process) CloseHandle(process);
    if (running || pid == GetCurrentProcessId()) continue;
    if (DeleteFileW((wide + L"\\" + name).c_str())) ++removed;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return removed;
}

}  // namespace idr
