/*
 * POSIX implementations of the program's file helpers: checks of existence and kind, bounded
 * reads, replacement of whole files through ReplacementFile, owner-only private files, a locked
 * counter on disk, an append-only file and the removal of leftover temporaries. Each path is first
 * converted with nativePath, and an empty conversion counts as failure. Readers open a name once
 * without blocking and check the open descriptor with fstat, so a pipe or device is refused rather
 * than read. createPrivateFile writes under a name from temporaryBeside and links it into place;
 * removeLeftoverTemporaries later deletes such names whose process has ended or that are over a
 * day old.
 */
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_descriptor.h"
#include "platform/native_path.h"
#include "platform/replacement_file.h"

namespace idr {
bool fileExists(const Text& path) {
  if (path.empty()) return false;
  std::string native = nativePath(path);
  if (native.empty()) return false;
  struct stat info {};
  // stat follows links: a link to a file exists, a broken link does not, and anything but a
  // folder, a device included, counts.
  if (::stat(native.c_str(), &info) != 0) return false;
  return !S_ISDIR(info.st_mode);
}

Bytes readWholeFile(const Text& path) {
  // The largest size_t as limit means no limit: the buffer grows until read returns 0.
  return readFileStart(path, std::numeric_limits<std::size_t>::max());
}

Bytes readFileStart(const Text& path, std::size_t limit) {
  if (path.empty()) return {};
  std::string native = nativePath(path);
  if (native.empty()) return {};
  // Non-blocking, so that opening a pipe cannot hang; only regular files are read (a device
  // such as /dev/zero would never end).
  FileDescriptor file(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return {};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};

  std::string data;
  // The size is a hint only: the file may grow or shrink while it is read.
  const std::size_t expected = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  // One byte past the reported size lets the final read return 0 without a resize: a 1000-byte
  // file gets 1001 bytes, fills 1000, then reads 0. With limit 100 the buffer is 100 and the loop
  // stops when it is full.
  data.resize(std::min(limit, expected + 1));
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == data.size())
      data.resize(std::min(limit, std::max<std::size_t>(data.size() * 2, 65536)));
    ssize_t got = ::read(file.get(), data.data() + filled, data.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Any read error gives empty Bytes, the same result as an empty or unreadable file.
      return {};
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  data.resize(filled);
  return Bytes(std::move(data));
}

bool writeFileAtomically(const Text& path, const Bytes& data) {
  if (path.empty()) return false;
  const std::string native = nativePath(path);
  // A trailing "/" can only name a folder, so it is refused before ReplacementFile is made.
  if (native.empty() || native.back() == '/') return false;

  // A replacement keeps the permissions of the file it replaces.
  std::optional<mode_t> mode;
  struct stat existing {};
  // stat follows a link, so the mode kept is that of the file it leads to; a missing file leaves
  // the mode unset.
  if (::stat(native.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return false;
    mode = existing.st_mode;
  }
  ReplacementFile file(native);
  return file.write(data.data(), data.size()) && file.commit(mode);
}

bool writePrivateFileAtomically(const Text& path, const Bytes& data) {
  if (path.empty()) return false;
  const std::string native = nativePath(path);
  if (native.empty() || native.back() == '/') return false;
  struct stat existing {};
  if (::stat(native.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return false;
  ReplacementFile file(native, NewFileAccess::ownerOnly);
  // Unlike writeFileAtomically, the old mode is ignored: the file is committed with 0600 whatever
  // it had.
  return file.write(data.data(), data.size()) && file.commit(0600);
}

FileKind fileKind(const Text& path) {
  const std::string native = nativePath(path);
  struct stat info {};
  if (native.empty() || ::stat(native.c_str(), &info) != 0) return FileKind::missing;
  if (S_ISREG(info.st_mode)) return FileKind::regular;
  if (S_ISDIR(info.st_mode)) return FileKind::folder;
  return FileKind::other;
}

bool isLink(const Text& path) {
  const std::string native = nativePath(path);
  struct stat info {};
  // lstat does not follow, so only the link itself is seen.
  return !native.empty() && ::lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isPlainFile(const Text& path) {
  const std::string native = nativePath(path);
  struct stat info {};
  // False for a link even when it leads to a regular file.
  return !native.empty() && ::lstat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<Text> canonicalFolder(const Text& path) {
  const std::string native = nativePath(path);
  if (native.empty()) return std::nullopt;
  struct Freed {
    void operator()(char* p) const { std::free(p); }
  };
  const std::unique_ptr<char, Freed> resolved(::realpath(native.c_str(), nullptr));
  struct stat info {};
  // The resolved path is checked again so that only an existing folder is returned.
  if (!resolved || ::stat(resolved.get(), &info) != 0 || !S_ISDIR(info.st_mode))
    return std::nullopt;
  return textFromNativeName(resolved.get());
}

bool createPrivateFile(const Text& path, const Bytes& data) {
  const std::string native = nativePath(path);
  if (native.empty()) return false;
  const Text part = temporaryBeside(path);
  const std::string partNative = nativePath(part);
  {
    const FileDescriptor file(
        ::open(partNative.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) return false;
    // fsync comes before the link so the name never appears with its content not yet on disk.
    if (!writeAll(file.get(), data.data(), data.size()) || ::fsync(file.get()) != 0) {
      ::unlink(partNative.c_str());
      return false;
    }
  }
  // A hard link appears whole and never replaces: the name is either taken or ours.
  const bool linked = ::link(partNative.c_str(), native.c_str()) == 0;
  ::unlink(partNative.c_str());
  return linked;
}

namespace {

// The counter's text: decimal digits and a line end, nothing else.
std::optional<std::uint64_t> counterValue(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.empty()) return 0;
  // Nineteen digits at most: 9999999999999999999 is below 2^64, so the sum below cannot overflow.
  // An empty file reads as 0, starting a new counter.
  if (text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::uint64_t> advanceCounter(const Text& path, std::uint64_t atLeast) {
  const std::string native = nativePath(path);
  if (native.empty()) return std::nullopt;
  const FileDescriptor file(
      ::open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  struct stat info {};
  // The exclusive flock makes processes sharing the counter take turns; it is held until the new
  // value is synced.
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != ::getuid() || ::flock(file.get(), LOCK_EX) != 0)
    return std::nullopt;
  char buffer[32];
  // Content longer than 32 bytes comes back as 32 bytes, which counterValue rejects as too long
  // rather than misreading.
  const ssize_t got = ::pread(file.get(), buffer, sizeof buffer, 0);
  const std::optional<std::uint64_t> held =
      got < 0 ? std::nullopt
              : counterValue(std::string_view(buffer, static_cast<std::size_t>(got)));
  if (!held) return std::nullopt;
  // Example: the file holds "41\n"; with atLeast 50 the result is 51, with atLeast 10 it is 42.
  const std::uint64_t next = std::max(*held, atLeast) + 1;
  const std::string text = std::to_string(next) + "\n";
  // The new text is never shorter than the old one: written over it, nothing is left behind.
  const bool written =
      ::pwrite(file.get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
      ::ftruncate(file.get(), static_cast<off_t>(text.size())) == 0 && ::fsync(file.get()) == 0;
  ::flock(file.get(), LOCK_UN);
  if (!written) return std::nullopt;
  return next;
}

long long fileSize(const Text& path) {
  const std::string native = nativePath(path);
  struct stat info {};
  // -1 for a missing, unreadable or non-regular file, distinct from an empty file's 0.
  if (native.empty() || ::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<long long>(info.st_size);
}

bool makeFolderPrivate(const Text& path) {
  const std::string native = nativePath(path);
  return !native.empty() && ::chmod(native.c_str(), 0700) == 0;
}

bool folderWritable(const Text& path) {
  const std::string native = nativePath(path);
  struct stat info {};
  // A folder needs both write and search permission before entries can be created in it.
  return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(native.c_str(), W_OK | X_OK) == 0;
}

bool removeFile(const Text& path) {
  const std::string native = nativePath(path);
  if (native.empty()) return false;
  if (::unlink(native.c_str()) == 0) return true;
  // A file already gone counts as removed.
  return errno == ENOENT;
}

PrivateFile readPrivateFile(const Text& path) {
  const std::string native = nativePath(path);
  if (native.empty()) return {PrivateFileState::missing, {}};
  FileDescriptor file(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid())
    return {errno == ENOENT ? PrivateFileState::missing : PrivateFileState::unreadable, {}};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return {PrivateFileState::unreadable, {}};
  if (info.st_uid != ::getuid()) return {PrivateFileState::notOwned, {}};
  // Any group or other bit, execute included, makes the file unusable.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) return {PrivateFileState::othersMayRead, {}};
  // Read from the descriptor just checked, not from the name again. A settings file is a few
  // lines; anything bigger is not one.
  std::string content(std::size_t{1} << 16, '\0');
  std::size_t filled = 0;
  // At most 65536 bytes are read; the rest of a longer file is not.
  while (filled < content.size()) {
    const ssize_t got = ::read(file.get(), content.data() + filled, content.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {PrivateFileState::unreadable, {}};
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return {PrivateFileState::read, Bytes(std::move(content))};
}

AppendOnlyFile::AppendOnlyFile(const Text& path) {
  const std::string native = nativePath(path);
  if (native.empty()) return;
  // O_APPEND puts every write at the end even with other writers; on failure fd_ stays invalid and
  // append returns false.
  fd_ = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

AppendOnlyFile::~AppendOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendOnlyFile::append(std::string_view data) {
  // Each append is synced before it reports success.
  return fd_ >= 0 && writeAll(fd_, data.data(), data.size()) && ::fsync(fd_) == 0;
}

Text temporaryBeside(const Text& path) {
  const int cut = path.findLast("/");
  // The branches count the slash's position from 1, with 0 for none: "/data/x" gives "/data/…",
  // "/x" gives "/…" and "x" gives "./…".
  const Text folder = cut > 1 ? path.left(cut - 1) : cut == 1 ? Text() : Text(".");
  return folder + "/" + Text(uniqueTemporaryName());
}

namespace {

// The process id a temporary's name begins with, or 0 when the name is not one of ours:
// ".idr-<pid>-<counter>-<random>".
long temporaryOwner(std::string_view name) {
  const std::string_view prefix = kTemporaryPrefix;
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  long pid = 0;
  int dashes = 0;
  bool digits = false;
  for (char c : name) {
    if (c == '-') {
      if (!digits) return 0;
      ++dashes;
      digits = false;
    } else if (c >= '0' && c <= '9') {
      if (dashes == 0) pid = pid * 10 + (c - '0');
      // Capping the id at 2^30 stops a long run of digits before it can overflow.
      if (pid > (1L << 30)) return 0;
      digits = true;
    } else {
      return 0;
    }
  }
  // After the prefix, "1234-7-9052" gives 1234, while "1234-7" (one dash), "1234--9" (an empty
  // run) or any letter gives 0.
  return dashes == 2 && digits ? pid : 0;
}

bool processRuns(long pid) {
  // Signal 0 sends nothing; EPERM means the process exists under another user, so it counts as
  // running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

int removeLeftoverTemporariesIn(int folder) {
  // fdopendir takes the descriptor it is given: it gets a copy of its own.
  DIR* dir = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return 0;
  int removed = 0;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const long owner = temporaryOwner(entry->d_name);
    if (owner == 0) continue;
    struct stat info {};
    // Only a plain file of this user; a link or anything else of that name is left alone.
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::getuid())
      continue;
    const bool stale = now - info.st_mtime > 24L * 60 * 60;
    // Kept only while its owner may still be writing and it is under a day old: a temporary of a
    // running process 2 hours old stays, one 25 hours old goes.
    if ((owner == ::getpid() || processRuns(owner)) && !stale) continue;
    // Removed relative to the open folder, so only successful removals are counted.
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

int removeLeftoverTemporaries(const Text& folder) {
  const std::string native = nativePath(folder);
  if (native.empty()) return 0;
  // O_DIRECTORY makes the open fail for anything but a folder, which then counts as nothing
  // removed.
  const FileDescriptor dir(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() ? removeLeftoverTemporariesIn(dir.get()) : 0;
}

}  // namespace idr
