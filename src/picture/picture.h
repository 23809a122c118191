#pragma once

#include "picture/picture_verdict.h"
#include "text/bytes.h"
#include "text/text.h"

namespace idr {

// Width in pixels of a picture, read from its header without decoding pixels. When the bytes
// up to the first zero byte spell the path of an existing file, that file is measured instead.
// JPEG, PNG, GIF, BMP and ICO/CUR are understood; 0 for anything unreadable, empty or truncated.
int pictureWidth(const Bytes& pictureOrPath);

// Whether a picture file's bytes decode as a whole picture of a format the readers know.
PictureVerdict checkPictureDecodes(const Bytes& picture);

// Whether a picture file's bytes are a whole picture, checked by its markers where the format has
// them (see checkPictureIsWhole in picture_ending.h): for files that are moved, not read.
PictureVerdict checkPictureIsWhole(const Bytes& picture);

// The fixed size that recognition pictures are stretched to (proportions are not kept).
inline constexpr int kDownscaledWidth = 480;
inline constexpr int kDownscaledHeight = 302;

// Loads the source by content (JPEG, BMP, ICO/CUR, GIF, PCX, PNG), stretches it to 480 x 302 and
// writes the destination as a baseline JPEG (quality 75, RGB, optimised Huffman tables), whatever
// the destination's extension. The write is atomic. True when the destination was written; on
// any failure the destination is left as it was. Works in memory per call, so simultaneous
// calls do not interfere. Sources over the picture limits (file size, claimed pixels, decoder
// memory) are refused before decoding.
bool downscalePicture(const Text& source, const Text& destination);

}  // namespace idr
