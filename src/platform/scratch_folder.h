#pragma once

#include <string>

namespace idr {

// A folder of this process's own, only its owner may enter, made beside other files under a
// temporary's name (kTemporaryPrefix) for a library that insists on writing files by name. On
// destruction its plain files are removed, then the folder; nothing in it is followed.
class ScratchFolder {
 public:
  // `parent` is a native path. valid() is false when no folder could be made there.
  explicit ScratchFolder(const std::string& parent);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }  // native, without trailing separator

 private:
  std::string path_;
};

}  // namespace idr
