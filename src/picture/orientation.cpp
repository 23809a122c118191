#include "picture/orientation.h"

#include <algorithm>

namespace idr {
namespace {

constexpr std::uint32_t kOrientationTag = 0x0112;
constexpr std::uint32_t kShortType = 3;

// The orientation entry of the first image directory of a TIFF block (the EXIF payload).
int tiffOrientation(ByteView tiff) {
  if (tiff.size() < 8) return 1;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!little && !big) return 1;
  auto u16 = [&](std::size_t at) { return little ? readLe16(tiff, at) : readBe16(tiff, at); };
  auto u32 = [&](std::size_t at) { return little ? readLe32(tiff, at) : readBe32(tiff, at); };
  if (u16(2) != 42) return 1;
  const std::size_t directory = u32(4);
  if (directory < 8 || directory + 2 > tiff.size()) return 1;
  const std::size_t entries = u16(directory);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + i * 12;
    if (entry + 12 > tiff.size()) return 1;
    if (u16(entry) == kOrientationTag && u16(entry + 2) == kShortType && u32(entry + 4) == 1) {
      const std::uint32_t value = u16(entry + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

}  // namespace

int exifOrientation(ByteView jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
  // The EXIF block sits in an APP1 segment among the first segments, before the frame.
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
    const std::uint8_t marker = jpeg[pos + 1];
    if (marker == 0xD8 || marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9 ||
        (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
      return 1;  // the frame or the data has begun: no EXIF block before it
    }
    const std::size_t length = readBe16(jpeg, pos + 2);
    if (length < 2 || pos + 2 + length > jpeg.size()) return 1;
    const ByteView payload = jpeg.subspan(pos + 4, length - 2);
    static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker == 0xE1 && payload.size() >= 6 && std::equal(kExif, kExif + 6, payload.begin()))
      return tiffOrientation(payload.subspan(6));
    pos += 2 + length;
  }
  return 1;
}

RgbImage oriented(const RgbImage& image, int orientation) {
  if (orientation < 2 || orientation > 8) return image;
  const int w = image.width, h = image.height;
  const bool turned = orientation >= 5;  // a quarter turn: the sides swap
  RgbImage result;
  result.width = turned ? h : w;
  result.height = turned ? w : h;
  result.pixels.resize(image.pixels.size());
  for (int y = 0; y < result.height; ++y) {
    for (int x = 0; x < result.width; ++x) {
      // Where the pixel shown at x, y is stored.
      int sx = x, sy = y;
      switch (orientation) {
        case 2:  // mirrored
          sx = w - 1 - x;
          break;
        case 3:  // half turn
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:  // mirrored upside down
          sy = h - 1 - y;
          break;
        case 5:  // transposed
          sx = y;
          sy = x;
          break;
        case 6:  // quarter turn clockwise
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:  // transversed
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:  // quarter turn anticlockwise
          sx = w - 1 - y;
          sy = x;
          break;
      }
      const std::uint8_t* from = image.pixels.data() + (static_cast<std::size_t>(sy) * w + sx) * 3;
      std::uint8_t* to =
          result.pixels.data() + (static_cast<std::size_t>(y) * result.width + x) * 3;
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
  return result;
}

}  // namespace idr
