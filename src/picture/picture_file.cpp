#include "picture/picture_file.h"

#include "picture/picture_bytes.h"
#include "platform/files.h"

namespace idr {

PictureFile readPictureFile(const Text& path) {
  PictureFile file;
  if (!fileExists(path)) {
    file.verdict = PictureVerdict::refused(PictureProblem::cannotRead, "no such picture file");
    return file;
  }
  // One byte more than the limit tells a file over it, without reading all of a huge one.
  file.bytes = readFileStart(path, kMaxPictureFileBytes + 1);
  if (file.bytes.size() > kMaxPictureFileBytes) {
    file.bytes = Bytes();
    file.verdict =
        PictureVerdict::refused(PictureProblem::fileTooLarge, "the picture file exceeds 64 MiB");
  } else if (file.bytes.empty()) {
    // An empty file is told apart: the user looks for another cause than for one not there.
    file.verdict = fileSize(path) == 0
                       ? PictureVerdict::refused(PictureProblem::emptyFile, "the file is empty")
                       : PictureVerdict::refused(PictureProblem::cannotRead,
                                                 "the picture file cannot be read");
  }
  return file;
}

}  // namespace idr
