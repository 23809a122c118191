#include "platform/replacement_file.h"

#include <atomic>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files.h"

namespace idr {

namespace {

std::string folderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string uniqueTemporaryName() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random() & 0xFFFFFFFFu);
}

ReplacementFile::ReplacementFile(std::string destination, NewFileAccess access)
    : destination_(std::move(destination)) {
  if (destination_.empty() || destination_.back() == '/') return;
  // Created with 0666 so the umask applies as for any new file.
  const mode_t mode = access == NewFileAccess::ownerOnly ? 0600 : 0666;
  for (int attempt = 0; attempt < 16 && !file_.valid(); ++attempt) {
    temporary_ = folderOf(destination_) + "/" + uniqueTemporaryName();
    file_ = FileDescriptor(
        ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file_.valid() && errno != EEXIST) break;
  }
  if (!file_.valid()) temporary_.clear();
}

ReplacementFile::~ReplacementFile() {
  if (temporary_.empty()) return;
  file_.close();
  ::unlink(temporary_.c_str());
}

bool ReplacementFile::write(const char* data, std::size_t size) {
  ok_ = ok_ && file_.valid() && writeAll(file_.get(), data, size);
  return ok_;
}

bool ReplacementFile::commit(std::optional<mode_t> mode) {
  if (!file_.valid() || !ok_) return false;
  // The data reaches the disk before the rename makes it the destination: the file replaced may
  // be a person's only identity-card picture, and a power cut must not leave it empty.
  bool ok = (!mode || ::fchmod(file_.get(), *mode & 07777) == 0) && ::fsync(file_.get()) == 0;
  ok = file_.close() && ok;
  if (ok) ok = ::rename(temporary_.c_str(), destination_.c_str()) == 0;
  if (ok) temporary_.clear();  // it is the destination now
  return ok;
}

}  // namespace idr
