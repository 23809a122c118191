#pragma once

#include "picture/picture_bytes.h"
#include "picture/resample.h"

namespace idr {

// The EXIF orientation of a JPEG (1 to 8, as the camera wrote it), 1 when it has none or
// the EXIF block is damaged. Phones store a portrait photo sideways and set 6 or 8.
int exifOrientation(ByteView jpeg);

// The picture turned and mirrored the way a viewer shows it for that orientation: a picture
// made anew carries no EXIF block, so it must look right by its pixels alone.
RgbImage oriented(const RgbImage& image, int orientation);

}  // namespace idr
