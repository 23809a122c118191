#pragma once

#include "picture/picture_bytes.h"
#include "picture/row_sink.h"

namespace idr {

// Decodes a BMP file ("BM" header) into `sink`: the OS/2 1.x core header and every Windows
// header version (40, 52, 56, 108, 124 bytes) as well as OS/2 2.x headers; 1, 4, 8, 16, 24
// and 32 bits per pixel; uncompressed, bit fields, RLE8 and RLE4; bottom-up and top-down.
// False for corrupt or truncated data and for compressions it does not know.
bool decodeBmp(ByteView file, RowSink& sink);

// Decodes the bitmap of an icon or cursor entry: a bitmap header whose height counts the colour
// bits and the 1-bit transparency mask that follows them. Transparent pixels are white.
bool decodeIconBitmap(ByteView bitmap, RowSink& sink);

}  // namespace idr
