/*
 * Keeps a folder open by descriptor on POSIX systems and does every file operation relative to
 * that descriptor. open walks down from "/" and openBelow walks down from a held folder's
 * descriptor. Each step of either walk is opened with openat and O_NOFOLLOW, so no link is
 * crossed, and the descriptor that results is kept in Handles. Each per-file call first turns its
 * name into a native plain name through nativeName, then uses the *at calls on the held
 * descriptor. Writes and copies go through writeInPlace: a fresh temporary in the target folder is
 * filled, synced and then renamed into place, either replacing or through renameNoReplace.
 */
#include "platform/held_folder.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/content_hash.h"
#include "platform/file_descriptor.h"
#include "platform/native_path.h"
#include "platform/replacement_file.h"

namespace idr {

// The only state behind a HeldFolder: the descriptor that every call passes as the folder to
// openat, fstatat, renameat or unlinkat.
struct HeldFolder::Handles {
  FileDescriptor folder;
};

namespace {

// The names of a path between its separators, or nothing when one is "." or "..": a folder is
// reached only downwards.
std::optional<std::vector<std::string>> stepsOf(const std::string& path) {
  std::vector<std::string> steps;
  std::size_t from = 0;
  // Scanning runs one past the last separator so that the tail becomes a step; empty steps from a
  // leading, doubled or trailing "/" are dropped, so "/a//b/" gives {"a", "b"} and "" gives no
  // steps at all.
  while (from <= path.size()) {
    std::size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    const std::string step = path.substr(from, to - from);
    if (step == "." || step == "..") return std::nullopt;
    if (!step.empty()) steps.push_back(step);
    from = to + 1;
  }
  return steps;
}

// One step down from `at`, never through a link.
FileDescriptor openStep(int at, const std::string& name) {
  return FileDescriptor(
      ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Walks down from `start` one folder at a time, never through a link; invalid where a step fails.
FileDescriptor walkSteps(FileDescriptor start, const std::vector<std::string>& steps) {
  FileDescriptor at = std::move(start);
  for (const std::string& step : steps) {
    // Once a step has failed, the invalid descriptor is returned as it is and the remaining steps
    // are not tried.
    if (!at.valid()) return at;
    at = openStep(at.get(), step);
  }
  return at;
}

std::optional<std::string> nativeName(const Text& name) {
  // An empty native form is refused as well, so no call can end up pointed at the folder itself.
  if (!isPlainName(name)) return std::nullopt;
  std::string native = nativePath(name);
  if (native.empty()) return std::nullopt;
  return native;
}

// The regular file `name` in the folder, opened for reading without following a link and
// without waiting on a pipe.
FileDescriptor openPlainFile(int folder, const std::string& name, struct stat& info) {
  // O_NONBLOCK keeps the open of a pipe from waiting for a writer; fstat then turns away anything
  // that is not a regular file, pipes included.
  FileDescriptor file(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return FileDescriptor();
  return file;
}

std::optional<std::string> readAll(int fd, std::size_t limit) {
  std::string data;
  std::size_t filled = 0;
  // The buffer grows from 64 KiB by doubling, capped at `limit`, and is filled until end of file
  // or `limit` bytes; with a limit of 100 a single read of up to 100 bytes is asked for and later
  // bytes stay unread, and a limit of 0 gives empty content without any read.
  while (filled < limit) {
    if (filled == data.size())
      data.resize(std::min(limit, std::max<std::size_t>(data.size() * 2, 65536)));
    const ssize_t got = ::read(fd, data.data() + filled, data.size() - filled);
    if (got < 0) {
      // A read interrupted by a signal is retried; any other error fails the whole read.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  data.resize(filled);
  return data;
}

// Maps an errno from renameat2, linkat or unlinkat; EEXIST and ENOTEMPTY (a non-empty folder in
// the way) both mean the new name is taken.
RenameOutcome outcomeOf(int error) {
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
}

// Renames within or between held folders, never replacing.
RenameOutcome renameNoReplace(int fromFolder, const std::string& from, int toFolder,
                              const std::string& to) {
#ifdef __linux__
  // RENAME_NOREPLACE has the kernel refuse an existing target in one step; EINVAL or ENOSYS, from
  // a kernel or file system without the flag, fall through to the link-and-unlink path, and every
  // other error is final.
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
    return RenameOutcome::renamed;
  if (errno != EINVAL && errno != ENOSYS) return outcomeOf(errno);
#endif
  // A file system that cannot rename without replacing: a hard link claims the new name only
  // when it is free, then the old name goes.
  if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) return outcomeOf(errno);
  // errno is saved before the new link is removed, since that call could overwrite it; removing
  // the new name leaves the source as it was.
  if (::unlinkat(fromFolder, from.c_str(), 0) != 0) {
    const int error = errno;
    ::unlinkat(toFolder, to.c_str(), 0);
    return outcomeOf(error);
  }
  return RenameOutcome::renamed;
}

// Writes through a fresh temporary in `folder`, then puts it in place under `name`. `mode`: the
// permissions to give it (nothing: as created, 0666 less the umask).
bool writeInPlace(int folder, const std::string& name, std::string_view data,
                  std::optional<mode_t> mode, HeldFolder::Existing existing) {
  std::string temporary;
  FileDescriptor file;
  // Up to 16 fresh names are tried; O_EXCL makes a taken name fail with EEXIST, and only that
  // error leads to another try.
  for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
    temporary = uniqueTemporaryName();
    file = FileDescriptor(::openat(folder, temporary.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid() && errno != EEXIST) return false;
  }
  if (!file.valid()) return false;
  // st_mode & 0775 keeps the bits the umask left but drops write for others and any setuid, setgid
  // or sticky bit: with umask 022 the file gets 0644, and with umask 0 it gets 0664.
  struct stat created {};
  // A new file: the user's default permissions, but never writable by others, whatever the
  // umask allows.
  const bool ok = writeAll(file.get(), data.data(), data.size()) &&
                  ::fstat(file.get(), &created) == 0 &&
                  ::fchmod(file.get(), mode ? *mode : created.st_mode & 0775) == 0 &&
                  ::fsync(file.get()) == 0 && file.close();
  // After a failed write, stat, chmod, sync or close, no rename is attempted, and the temporary is
  // removed below.
  bool placed = false;
  if (ok) {
    // Replace uses renameat, which swaps in the new file in one step; keep goes through
    // renameNoReplace, so an existing name makes the write fail.
    placed = existing == HeldFolder::Existing::replace
                 ? ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0
                 : renameNoReplace(folder, temporary, folder, name) == RenameOutcome::renamed;
  }
  if (!placed) ::unlinkat(folder, temporary.c_str(), 0);
  return placed;
}

}  // namespace

// Bytes are checked from index 1 to length; any byte below 0x20, or 0x7F, is refused, and a
// backslash is refused here too.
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

// The native path must be absolute; the walk opens "/" itself and then takes each step with
// O_NOFOLLOW, and a path of "/" gives no steps and holds the root.
std::optional<HeldFolder> HeldFolder::open(const Text& path) {
  const std::string native = nativePath(path);
  if (native.empty() || native.front() != '/') return std::nullopt;
  const std::optional<std::vector<std::string>> steps = stepsOf(native);
  if (!steps) return std::nullopt;
  FileDescriptor at =
      walkSteps(FileDescriptor(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), *steps);
  if (!at.valid()) return std::nullopt;
  auto handles = std::make_unique<Handles>();
  handles->folder = std::move(at);
  Text shown = path;
  while (shown.length() > 1 && shown.endsWith("/")) shown = shown.left(shown.length() - 1);
  return HeldFolder(shown, std::move(handles));
}

std::optional<HeldFolder> HeldFolder::openBelow(const HeldFolder& top, const Text& relative) {
  // An empty relative gives no steps, and openat on "." then gives the result its own descriptor
  // of `top`; an absolute relative is refused.
  const std::string native = relative.empty() ? std::string() : nativePath(relative);
  if (!relative.empty() && (native.empty() || native.front() == '/')) return std::nullopt;
  const std::optional<std::vector<std::string>> steps = stepsOf(native);
  if (!steps) return std::nullopt;
  FileDescriptor at = walkSteps(
      FileDescriptor(::openat(top.handles_->folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      *steps);
  if (!at.valid()) return std::nullopt;
  auto handles = std::make_unique<Handles>();
  handles->folder = std::move(at);
  // The shown path is top's path with "/" and one step appended per step, so "/" with steps "a"
  // and "b" becomes "/a/b" without a doubled separator.
  Text path = top.path_;
  for (const std::string& step : *steps) {
    if (!path.endsWith("/")) path += "/";
    path += textFromNativePath(step);
  }
  return HeldFolder(path, std::move(handles));
}

FileKind HeldFolder::kindOf(const Text& name) const {
  const std::optional<std::string> native = nativeName(name);
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW describes a link itself, so a link, even one to a folder, is `other`; an
  // invalid name or a failed stat counts as missing.
  if (!native ||
      ::fstatat(handles_->folder.get(), native->c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return FileKind::missing;
  if (S_ISREG(info.st_mode)) return FileKind::regular;
  if (S_ISDIR(info.st_mode)) return FileKind::folder;
  return FileKind::other;
}

std::optional<Bytes> HeldFolder::read(const Text& name, std::size_t limit) const {
  const std::optional<std::string> native = nativeName(name);
  if (!native) return std::nullopt;
  struct stat info {};
  const FileDescriptor file = openPlainFile(handles_->folder.get(), *native, info);
  if (!file.valid()) return std::nullopt;
  std::optional<std::string> data = readAll(file.get(), limit);
  if (!data) return std::nullopt;
  return Bytes(std::move(*data));
}

std::optional<std::string> HeldFolder::sha256(const Text& name) const {
  // The whole file is read into memory before hashing, with no size limit.
  const std::optional<Bytes> content = read(name);
  if (!content) return std::nullopt;
  return sha256Hex(content->view());
}

RenameOutcome HeldFolder::rename(const Text& from, const Text& to) const {
  const std::optional<std::string> source = nativeName(from);
  const std::optional<std::string> target = nativeName(to);
  if (!source || !target) return RenameOutcome::failed;
  const int folder = handles_->folder.get();
  return renameNoReplace(folder, *source, folder, *target);
}

bool HeldFolder::remove(const Text& name) const {
  const std::optional<std::string> native = nativeName(name);
  if (!native) return false;
  // Flag 0 makes unlinkat refuse a folder; a name that is already gone (ENOENT) counts as removed.
  return ::unlinkat(handles_->folder.get(), native->c_str(), 0) == 0 || errno == ENOENT;
}

bool HeldFolder::write(const Text& name, const Bytes& data, Existing existing) const {
  const std::optional<std::string> native = nativeName(name);
  if (!native) return false;
  std::optional<mode_t> mode;
  struct stat info {};
  const int folder = handles_->folder.get();
  // A replacement keeps the permissions of the file it replaces.
  if (existing == Existing::replace &&
      ::fstatat(folder, native->c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(info.st_mode)) return false;
    mode = info.st_mode & 0777;
  }
  return writeInPlace(folder, *native, data.view(), mode, existing);
}

bool HeldFolder::copyTo(const Text& name, const HeldFolder& to, const Text& toName,
                        Existing existing) const {
  const std::optional<std::string> target = nativeName(toName);
  const std::optional<Bytes> content = read(name);
  if (!target || !content) return false;
  // No mode is passed, so the copy gets the 0775-masked default from writeInPlace, whatever the
  // source's mode.
  return writeInPlace(to.handles_->folder.get(), *target, content->view(), std::nullopt, existing);
}

int HeldFolder::removeLeftoverTemporaries() const {
  return removeLeftoverTemporariesIn(handles_->folder.get());
}

}  // namespace idr
