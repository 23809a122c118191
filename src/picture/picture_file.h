#pragma once

#include "picture/picture_verdict.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// A picture file's bytes, read only when the file is no larger than kMaxPictureFileBytes.
struct PictureFile {
  Bytes bytes;
  PictureVerdict verdict;
};
PictureFile readPictureFile(const Text& path);

}  // namespace idr
