#pragma once

#include "text/text.h"

namespace idr {

// Why a picture was refused.
enum class PictureProblem {
  none,
  cannotRead,     // missing, not a regular file, or unreadable
  fileTooLarge,   // more bytes than any picture this system takes
  unknownFormat,  // not a format the readers know
  corrupt,        // header or data damaged, truncated or contradictory
  tooManyPixels,  // the header claims more pixels than the limit
  tooMuchMemory,  // decoding would need more memory than the limit
  tooSmall,       // a side shorter than the OCR service accepts, even after fitting
  cannotEncode,   // no JPEG could be made (out of memory)
  emptyFile,      // a file of 0 bytes
};

// The verdict on a picture: fine, or the problem with a note for developers (ASCII). The user
// sees the problem in the captions' words, never the note.
struct PictureVerdict {
  PictureProblem problem = PictureProblem::none;
  Text reason;

  bool ok() const { return problem == PictureProblem::none; }
  static PictureVerdict refused(PictureProblem problem, const char* reason) {
    return {problem, Text(reason)};
  }
};

}  // namespace idr
