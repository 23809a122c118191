#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace idr {

// Picture data as the readers see it: a view of bytes held elsewhere.
using ByteView = std::span<const std::uint8_t>;

// Bounds-checked little- and big-endian reads; out of range reads give 0, so callers check
// sizes first where 0 is a meaningful value.
inline std::uint32_t readLe16(ByteView data, std::size_t at) {
  if (at + 2 > data.size()) return 0;
  return data[at] | (data[at + 1] << 8);
}
inline std::uint32_t readLe32(ByteView data, std::size_t at) {
  if (at + 4 > data.size()) return 0;
  return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
         (static_cast<std::uint32_t>(data[at + 3]) << 24);
}
inline std::uint32_t readBe16(ByteView data, std::size_t at) {
  if (at + 2 > data.size()) return 0;
  return (data[at] << 8) | data[at + 1];
}
inline std::uint32_t readBe32(ByteView data, std::size_t at) {
  if (at + 4 > data.size()) return 0;
  return (static_cast<std::uint32_t>(data[at]) << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) |
         data[at + 3];
}

// The largest picture side the readers accept, and the most pixels a reader may hold in memory
// at once (formats that cannot be read row by row: RLE bitmaps, interlaced PNG and GIF).
inline constexpr int kMaxPictureSide = 65535;
inline constexpr std::size_t kMaxBufferedPixels = std::size_t{12} << 20;

// No picture file is read beyond this size, and no picture whose header claims more pixels
// than this is decoded: together with the memory bound of the JPEG decoder they keep any input,
// however hostile, to a few hundred megabytes and a second or so of work.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{64} << 20;
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;
// What libjpeg may hold at once: a progressive JPEG keeps every coefficient of the whole
// picture (3 to 6 bytes a pixel), whatever the output scale; above this it is refused.
inline constexpr long kMaxJpegDecoderBytes = 96L << 20;

}  // namespace idr
