#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/picture_bytes.h"

namespace idr {

// Picture formats told apart by their first bytes, never by a file name.
enum class PictureFormat { unknown, jpeg, png, gif, bmp, icon, pcx };

PictureFormat detectPictureFormat(ByteView data);

// Width from the header alone, without decoding pixels: JPEG, PNG, GIF, BMP and ICO/CUR.
// 0 for other formats and for anything empty, truncated or corrupt.
int headerWidth(ByteView data);

struct PictureSize {
  int width = 0;
  int height = 0;
};

// Width and height that the header claims, before any pixel is decoded, for every format the
// readers know (PCX included; for an icon, the picture of the entry the reader decodes).
// Nothing for other formats and for headers that are truncated or corrupt. The claim is
// checked against the limits before decoding; the readers check the data against the claim.
std::optional<PictureSize> headerSize(ByteView data);

// A JPEG marker segment: its marker, and where its length field (which counts itself) starts.
struct JpegSegment {
  std::uint8_t marker = 0;
  std::size_t at = 0;
  std::size_t length = 0;
};

// Walks a JPEG's marker segments from the start marker to the first that `wanted` picks, its
// length checked to lie within the data. Nothing when the data is cut short, or when the end
// marker or a scan not picked comes first.
std::optional<JpegSegment> findJpegSegment(ByteView data, bool (*wanted)(std::uint8_t marker));

}  // namespace idr
