/*
 * Makes a folder with mode 0700 under a fresh temporary name, then deletes the plain files in it
 * and the folder on destruction.
 */
#include "platform/scratch_folder.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replacement_file.h"

namespace idr {

ScratchFolder::ScratchFolder(const std::string& parent) {
  const std::string base = parent.empty() ? std::string(".") : parent;
  // Only a taken name (EEXIST) leads to another of the 16 tries; any other mkdir error leaves
  // path_ empty.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string path = base + "/" + uniqueTemporaryName();
    if (::mkdir(path.c_str(), 0700) == 0) {
      path_ = path;
      return;
    }
    if (errno != EEXIST) return;
  }
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  if (DIR* dir = ::opendir(path_.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      struct stat info {};
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          !S_ISDIR(info.st_mode))
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
  }
  ::rmdir(path_.c_str());
}

}  // namespace idr
