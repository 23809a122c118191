/*
 * Gives HeldFolder its Windows form: a chain of handles holds every folder from the drive root
 * down, instead of one descriptor. Each folder in the chain is opened without following reparse
 * points and without delete sharing. open walks a drive path from its root, and openBelow extends
 * a copy of its parent's chain; both finish by checking that the last folder's final path matches
 * the path walked. File calls then build "\\?\" paths under the held folder's path with inFolder,
 * and writes fill a temporary in the folder before MoveFileExW puts it in place.
 */
#include "platform/held_folder.h"

#include <cwctype>
#include <memory>
#include <utility>
#include <vector>

#include <windows.h>

#include "platform/content_hash.h"
#include "platform/native_path.h"
#include "platform/wide_path_win.h"

namespace idr {

namespace {

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Moving leaves the source empty so that only one owner closes the handle; move assignment
  // swaps, so the handle held before is closed when the moved-from object is destroyed.
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Used to compare paths without regard to case, one wide character at a time.
std::wstring lowered(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The path the system gives for an open handle, without its "\\?\" (or "\\?\UNC\") form.
std::wstring finalPathOf(HANDLE handle) {
  // 32768 wide characters covers the longest path the extended form allows; a result that is zero
  // or fills the buffer counts as failure and gives an empty path.
  std::wstring path(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(
      handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

// The same prefix removal as in finalPathOf, applied to a path the caller gives, so "\\?\C:\x" and
// "C:\x" are opened alike.
std::wstring withoutLongForm(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

// A folder opened without following a reparse point and held so that nobody may rename or
// remove it while the handle is open (no FILE_SHARE_DELETE).
Handle holdFolder(const std::wstring& path) {
  // Backup semantics is what lets CreateFileW open a folder; FILE_FLAG_OPEN_REPARSE_POINT opens a
  // link or junction itself, and the attribute check below then turns it away, as it does a plain
  // file.
  Handle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!folder.valid() || !GetFileInformationByHandle(folder.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return Handle();
  return folder;
}

// The names of a path between its separators; nothing when one is "." or "..".
std::optional<std::vector<std::wstring>> stepsOf(const std::wstring& path) {
  std::vector<std::wstring> steps;
  std::size_t from = 0;
  // Works like the POSIX stepsOf, but splits on both "\\" and "/".
  while (from <= path.size()) {
    std::size_t to = path.find_first_of(L"\\/", from);
    if (to == std::wstring::npos) to = path.size();
    const std::wstring step = path.substr(from, to - from);
    if (step == L"." || step == L"..") return std::nullopt;
    if (!step.empty()) steps.push_back(step);
    from = to + 1;
  }
  return steps;
}

std::optional<std::wstring> wideName(const Text& name) {
  // A colon is refused as well: on NTFS, "name:stream" addresses a stream of `name` rather than a
  // separate file in the folder.
  if (!isPlainName(name) || name.contains(":")) return std::nullopt;
  const std::string native = nativePath(name);
  if (native.empty()) return std::nullopt;
  return widePathFromUtf8(native);
}

}  // namespace

// Every folder from the top of the path down to this one, each held open.
struct HeldFolder::Handles {
  // Shared so that a folder opened below another reuses the handles of the folders above it; each
  // handle is closed when the last chain holding it goes.
  std::vector<std::shared_ptr<Handle>> chain;
  std::wstring path;  // the folder's own path, as the system writes it
};

bool isPlainName(const Text& name) {
  if (name.empty() || name == Text(".") || name == Text("..")) return false;
  if (name.contains("/") || name.contains("\\")) return false;
  for (int i = 1; i <= name.length(); ++i)
    if (name.byteAt(i) < 0x20 || name.byteAt(i) == 0x7F) return false;
  return true;
}

HeldFolder::HeldFolder(Text path, std::unique_ptr<Handles> handles)
    : path_(std::move(path)), handles_(std::move(handles)) {
}
HeldFolder::HeldFolder(HeldFolder&&) noexcept = default;
HeldFolder& HeldFolder::operator=(HeldFolder&&) noexcept = default;
HeldFolder::~HeldFolder() = default;

namespace {

// Walks down from `start` (held already, or empty for a drive's root) through `steps`, holding
// each folder; the last one's final path must be the path walked.
bool walk(std::vector<std::shared_ptr<Handle>>& chain, std::wstring& path,
          const std::vector<std::wstring>& steps) {
  for (const std::wstring& step : steps) {
    // The separator is added only when the path does not already end with one, so walking "Users"
    // from "C:" gives "C:\Users".
    path += (path.ends_with(L"\\") ? L"" : L"\\") + step;
    Handle next = holdFolder(path);
    if (!next.valid()) return false;
    chain.push_back(std::make_shared<Handle>(std::move(next)));
  }
  // Only the last folder's final path is compared, lower-cased on both sides; any difference fails
  // the walk, and so does an empty chain.
  return !chain.empty() && lowered(finalPathOf(chain.back()->get())) == lowered(path);
}

}  // namespace

std::optional<HeldFolder> HeldFolder::open(const Text& path) {
  // "C:\Users\me" gives the steps {"Users", "me"}: the root "C:\" is held first, then "C:" is
  // extended to "C:\Users" and then "C:\Users\me", each held in turn. A path not in drive form, a
  // UNC path among them, is refused.
  const std::wstring wide = withoutLongForm(widePath(path));
  // A drive ("C:\...") only: the root is held as the first step.
  if (wide.size() < 3 || wide[1] != L':' || wide[2] != L'\\') return std::nullopt;
  const std::optional<std::vector<std::wstring>> steps = stepsOf(wide.substr(3));
  if (!steps) return std::nullopt;
  auto handles = std::make_unique<Handles>();
  std::wstring walked = wide.substr(0, 3);
  Handle root = holdFolder(walked);
  if (!root.valid()) return std::nullopt;
  handles->chain.push_back(std::make_shared<Handle>(std::move(root)));
  walked.pop_back();  // "C:", the steps add their separators
  if (!steps->empty() && !walk(handles->chain, walked, *steps)) return std::nullopt;
  // With no steps the folder is the root and keeps its "C:\" form, because `walked` was shortened
  // to "C:".
  handles->path = steps->empty() ? wide.substr(0, 3) : walked;
  Text shown = path;
  while (shown.length() > 3 && shown.endsWith("\\")) shown = shown.left(shown.length() - 1);
  return HeldFolder(shown, std::move(handles));
}

std::optional<HeldFolder> HeldFolder::openBelow(const HeldFolder& top, const Text& relative) {
  // An empty relative gives no steps, and the new HeldFolder then shares top's whole chain and
  // path.
  const std::string native = relative.empty() ? std::string() : nativePath(relative);
  if (!relative.empty() && native.empty()) return std::nullopt;
  const std::optional<std::vector<std::wstring>> steps = stepsOf(widePathFromUtf8(native));
  if (!steps) return std::nullopt;
  for (const std::wstring& step : *steps)
    if (step.find(L':') != std::wstring::npos) return std::nullopt;
  auto handles = std::make_unique<Handles>();
  // The chain is copied, not moved: `top` keeps its handles, and both chains share the ones above.
  handles->chain = top.handles_->chain;
  std::wstring walked = top.handles_->path;
  if (!steps->empty() && !walk(handles->chain, walked, *steps)) return std::nullopt;
  handles->path = walked;
  Text path = top.path_;
  for (const std::wstring& step : *steps) {
    if (!path.endsWith("\\")) path += "\\";
    path += textFromNativePath(utf8FromWide(step));
  }
  return HeldFolder(path, std::move(handles));
}

namespace {

std::wstring inFolder(const std::wstring& folder, const std::wstring& name) {
  // The "\\?\" prefix is added unless the folder already starts with "\\", so "C:\Data" with
  // "a.txt" gives "\\?\C:\Data\a.txt", and "C:\" gives "\\?\C:\a.txt".
  return (folder.starts_with(L"\\\\") ? folder : L"\\\\?\\" + folder) +
         (folder.ends_with(L"\\") ? L"" : L"\\") + name;
}

// A regular file opened for reading without following a reparse point.
Handle openPlainFile(const std::wstring& path) {
  // Only read sharing is granted, so while the file is open others may read it but not write or
  // delete it; GetFileType turns away pipes and devices, and the attributes turn away folders and
  // reparse points.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    return Handle();
  return file;
}

bool writeAllTo(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    // WriteFile takes a DWORD count, so data goes in pieces of at most 1 GiB; a call that writes
    // nothing counts as failure, so the loop cannot spin.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

bool writeInPlace(const std::wstring& folder, const std::wstring& name, std::string_view data,
                  HeldFolder::Existing existing) {
  static unsigned counter = 0;
  std::wstring temporary;
  Handle file;
  for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
    // Names take the form ".idr-<process id>-<counter>-<low 32 bits of the tick count>";
    // CREATE_NEW fails on a taken name, and up to 16 names are tried whatever the error.
    temporary = inFolder(folder, L".idr-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(++counter) + L"-" +
                                     std::to_wstring(GetTickCount64() & 0xFFFFFFFFu));
    file = Handle(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!file.valid()) return false;
  const bool ok = writeAllTo(file.get(), data) && FlushFileBuffers(file.get());
  // The handle, opened with no sharing, is closed before the move so that MoveFileExW can take the
  // file.
  file = Handle();
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `name` exists, which is what keep relies
  // on; MOVEFILE_WRITE_THROUGH returns only once the move has been flushed to disk.
  const DWORD flags = MOVEFILE_WRITE_THROUGH |
                      (existing == HeldFolder::Existing::replace ? MOVEFILE_REPLACE_EXISTING : 0);
  const bool placed =
      ok && MoveFileExW(temporary.c_str(), inFolder(folder, name).c_str(), flags) != 0;
  if (!placed) DeleteFileW(temporary.c_str());
  return placed;
}

}  // namespace

FileKind HeldFolder::kindOf(const Text& name) const {
  const std::optional<std::wstring> wide = wideName(name);
  if (!wide) return FileKind::missing;
  const DWORD attributes = GetFileAttributesW(inFolder(handles_->path, *wide).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::missing;
  // GetFileAttributesW reports a link's own attributes, and the reparse check comes before the
  // folder check, so a junction to a folder is `other`.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileKind::other;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::folder;
  return FileKind::regular;
}

std::optional<Bytes> HeldFolder::read(const Text& name, std::size_t limit) const {
  const std::optional<std::wstring> wide = wideName(name);
  if (!wide) return std::nullopt;
  const Handle file = openPlainFile(inFolder(handles_->path, *wide));
  if (!file.valid()) return std::nullopt;
  std::string data;
  std::size_t filled = 0;
  // The buffer grows as in the POSIX read, and each ReadFile asks for at most 1 GiB because its
  // count is a DWORD; zero bytes read means end of file.
  while (filled < limit) {
    if (filled == data.size())
      data.resize(std::min(limit, std::max<std::size_t>(data.size() * 2, 65536)));
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - filled, 1u << 30));
    if (!ReadFile(file.get(), data.data() + filled, chunk, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    filled += got;
  }
  data.resize(filled);
  return Bytes(std::move(data));
}

std::optional<std::string> HeldFolder::sha256(const Text& name) const {
  const std::optional<Bytes> content = read(name);
  if (!content) return std::nullopt;
  return sha256Hex(content->view());
}

RenameOutcome HeldFolder::rename(const Text& from, const Text& to) const {
  const std::optional<std::wstring> source = wideName(from);
  const std::optional<std::wstring> target = wideName(to);
  if (!source || !target) return RenameOutcome::failed;
  if (MoveFileExW(inFolder(handles_->path, *source).c_str(),
                  inFolder(handles_->path, *target).c_str(), MOVEFILE_WRITE_THROUGH))
    return RenameOutcome::renamed;
  // Without the replace flag an existing target fails the move, and the error code is mapped onto
  // the same outcomes as the POSIX errno values.
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return RenameOutcome::targetExists;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return RenameOutcome::sourceMissing;
    default:
      return RenameOutcome::failed;
  }
}

bool HeldFolder::remove(const Text& name) const {
  const std::optional<std::wstring> wide = wideName(name);
  if (!wide) return false;
  // Only a missing file counts as already removed; a missing path, or a folder, which DeleteFileW
  // does not delete, is a failure.
  return DeleteFileW(inFolder(handles_->path, *wide).c_str()) != 0 ||
         GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool HeldFolder::write(const Text& name, const Bytes& data, Existing existing) const {
  const std::optional<std::wstring> wide = wideName(name);
  if (!wide) return false;
  // A folder or a reparse point under the name refuses the write, while a missing or regular file
  // goes ahead; no permissions are carried over here.
  const FileKind kind = kindOf(name);
  if (kind != FileKind::missing && kind != FileKind::regular) return false;
  return writeInPlace(handles_->path, *wide, data.view(), existing);
}

bool HeldFolder::copyTo(const Text& name, const HeldFolder& to, const Text& toName,
                        Existing existing) const {
  const std::optional<std::wstring> target = wideName(toName);
  const std::optional<Bytes> content = read(name);
  if (!target || !content) return false;
  return writeInPlace(to.handles_->path, *target, content->view(), existing);
}

int HeldFolder::removeLeftoverTemporaries() const {
  // Goes by path_, the path the folder was opened by, not through the held handles.
  return idr::removeLeftoverTemporaries(path_);
}

}  // namespace idr
