#pragma once

#include "picture/picture_bytes.h"

namespace idr {

// Picture formats told apart by their first bytes, never by a file name.
enum class PictureFormat { unknown, jpeg, png, gif, bmp, icon, pcx };

PictureFormat detectPictureFormat(ByteView data);

// Width from the header alone, without decoding pixels: JPEG, PNG, GIF, BMP and ICO/CUR.
// 0 for other formats and for anything empty, truncated or corrupt.
int headerWidth(ByteView data);

}  // namespace idr
