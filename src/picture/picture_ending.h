#pragma once

#include "picture/picture_bytes.h"
#include "picture/picture_verdict.h"

namespace idr {

// Whether the bytes are a picture of a format the readers know, within the limits, whose data
// runs on to the end its format marks: a JPEG's end-of-image marker after its first scan, a
// PNG's closing chunk. A file cut short fails; so does anything that only begins like a picture.
// JPEG and PNG are checked by their markers, not decoded: a file that is to be renamed and copied
// needs to be a whole picture, not read pixel by pixel, and decoding a photo costs more than the
// rest of its person's work. The other formats, rare and small, are decoded.
PictureVerdict checkPictureIsWhole(ByteView data);

}  // namespace idr
