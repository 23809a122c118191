/*
 * Reads a picture's format, width and height from its first bytes and its header alone, without
 * decoding pixels. detectPictureFormat picks the format by its signature. headerWidth and
 * headerSize then dispatch on that format to parsers that bound every read by the data's size and
 * give 0 or nothing for anything short or contradictory. findJpegSegment walks JPEG marker
 * segments for the size parser here and is also public, and crc32 lets the PNG header be checked
 * before its width is trusted.
 */
#include "picture/picture_format.h"

#include <algorithm>
#include <array>
#include <climits>

namespace idr {
namespace {

bool startsWith(ByteView data, std::initializer_list<std::uint8_t> prefix) {
  if (data.size() < prefix.size()) return false;
  std::size_t i = 0;
  for (std::uint8_t b : prefix) {
    if (data[i++] != b) return false;
  }
  return true;
}

// Maps a header value into int. 0 stands for both a zero width and one beyond INT_MAX, and callers
// read it as failure.
int positiveWidth(std::uint64_t width) {
  return width > 0 && width <= INT_MAX ? static_cast<int>(width) : 0;
}

std::uint32_t crc32(ByteView data) {
  // The 256-entry table is built once, on the first call, and shared by every later call.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // The register starts at all ones and is inverted at the end, the usual CRC-32 framing that PNG
  // chunks use.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool isStartOfFrame(std::uint8_t marker) {
  // Only markers in the 0xC0 to 0xCF range count, less three excluded values, so a size is never
  // read from those three segments.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The first start-of-frame; EXIF and JFIF files may carry many (and large) segments before it.
std::optional<PictureSize> jpegSize(ByteView data) {
  const std::optional<JpegSegment> frame = findJpegSegment(data, isStartOfFrame);
  // A frame segment must span at least 8 bytes from its length field: 2 for the length, 1 for
  // precision, 2 for height, 2 for width and 1 more. The reads at +3 and +5 therefore stay inside
  // it.
  if (!frame || frame->length < 8) return std::nullopt;
  // A height of 0 announces the height in a later marker (DNL), which libjpeg refuses.
  return PictureSize{static_cast<int>(readBe16(data, frame->at + 5)),
                     static_cast<int>(readBe16(data, frame->at + 3))};
}

int jpegWidth(ByteView data) {
  const std::optional<PictureSize> size = jpegSize(data);
  return size ? positiveWidth(size->width) : 0;
}

int pngWidth(ByteView data) {
  // Signature, then the header chunk: length 13, "IHDR", 13 bytes of data, CRC.
  if (data.size() < 33 || readBe32(data, 8) != 13) return 0;
  if (!startsWith(data.subspan(12), {'I', 'H', 'D', 'R'})) return 0;
  // The CRC covers the chunk type and data, 4 + 13 = 17 bytes from offset 12, and is stored at 12
  // + 17 = 29; a damaged header yields width 0.
  if (crc32(data.subspan(12, 17)) != readBe32(data, 29)) return 0;
  return positiveWidth(readBe32(data, 16));
}

bool hasPngSignature(ByteView data) {
  return startsWith(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
}

std::optional<PictureSize> pngSize(ByteView data) {
  // pngWidth has already checked the header chunk's length, type and CRC, so the height at offset
  // 20 comes from a verified chunk.
  if (!hasPngSignature(data) || pngWidth(data) == 0) return std::nullopt;
  const std::uint32_t width = readBe32(data, 16), height = readBe32(data, 20);
  // Values above INT_MAX are refused so that the casts below keep their sign.
  if (width > INT_MAX || height > INT_MAX) return std::nullopt;
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

// A bitmap information header at `at`: the core header's 16-bit sizes or the signed 32-bit
// ones of every later version; an icon's bitmap counts its mask rows in the height.
std::optional<PictureSize> bitmapInfoSize(ByteView data, std::size_t at, bool icon) {
  const std::uint32_t headerSize = readLe32(data, at);
  // The whole header must lie within the data; the sum is taken in 64 bits so that a huge
  // headerSize cannot wrap it.
  if (headerSize < 12 || data.size() < at + std::uint64_t{headerSize}) return std::nullopt;
  std::int64_t width = 0, height = 0;
  if (headerSize == 12) {
    width = readLe16(data, at + 4);
    height = readLe16(data, at + 6);
  } else if (headerSize >= 16) {
    width = static_cast<std::int32_t>(readLe32(data, at + 4));
    height = static_cast<std::int32_t>(readLe32(data, at + 8));
  } else {
    // Sizes 13 to 15 fit neither layout.
    return std::nullopt;
  }
  // A negative height only gives the row order, so its magnitude is the size. The values are
  // 64-bit, so negating the lowest 32-bit value cannot overflow.
  if (height < 0) height = -height;
  if (icon) height /= 2;
  if (width <= 0 || width > INT_MAX || height <= 0 || height > INT_MAX) return std::nullopt;
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

// The picture of the first directory entry, the one the reader decodes.
std::optional<PictureSize> iconSize(ByteView data) {
  if (data.size() < 22 || readLe16(data, 4) == 0) return std::nullopt;
  // These fields belong to the first 16-byte entry, which starts at offset 6: its byte size sits
  // at 6 + 8 and its data offset at 6 + 12.
  const std::size_t size = readLe32(data, 6 + 8);
  const std::size_t offset = readLe32(data, 6 + 12);
  // The offset must lie past the directory header and that first entry (6 + 16 = 22) and inside
  // the data.
  if (offset < 22 || offset >= data.size() || size == 0) return std::nullopt;
  // The picture is cut to the bytes actually present, so a size claiming more than the file holds
  // cannot reach past its end.
  const ByteView picture = data.subspan(offset, std::min(size, data.size() - offset));
  // An entry may hold a whole PNG. Otherwise it is read as a bitmap information header with no
  // file header before it, so an icon of 32 by 64 gives 32 by 32.
  if (startsWith(picture, {0x89, 'P', 'N', 'G'})) return pngSize(picture);
  return bitmapInfoSize(picture, 0, true);
}

std::optional<PictureSize> pcxSize(ByteView data) {
  if (data.size() < 128) return std::nullopt;
  // Each side comes from inclusive bounds: 0 at offset 4 and 639 at offset 8 give a width of 640.
  // A maximum below the minimum leaves a side of 0 or less, which is refused.
  const int width = static_cast<int>(readLe16(data, 8)) - static_cast<int>(readLe16(data, 4)) + 1;
  const int height = static_cast<int>(readLe16(data, 10)) - static_cast<int>(readLe16(data, 6)) + 1;
  if (width <= 0 || height <= 0) return std::nullopt;
  return PictureSize{width, height};
}

int gifWidth(ByteView data) {
  return data.size() >= 13 ? positiveWidth(readLe16(data, 6)) : 0;
}

int bmpWidth(ByteView data) {
  if (data.size() < 18) return 0;
  std::uint32_t headerSize = readLe32(data, 14);
  if (data.size() < 14 + std::uint64_t{headerSize}) return 0;
  if (headerSize == 12) return positiveWidth(readLe16(data, 18));  // OS/2 1.x core header
  // Only these header sizes have the width at offset 18 read as signed 32 bits; any other size,
  // and any width that is not positive, gives 0.
  bool known = (headerSize >= 16 && headerSize <= 64) || headerSize == 108 || headerSize == 124;
  if (!known) return 0;
  auto width = static_cast<std::int32_t>(readLe32(data, 18));
  return width > 0 ? width : 0;
}

int iconWidth(ByteView data) {
  // Directory header (6 bytes) and the first 16-byte entry; a width byte of 0 means 256.
  if (data.size() < 22 || readLe16(data, 4) == 0) return 0;
  return data[6] == 0 ? 256 : data[6];
}

}  // namespace

std::optional<JpegSegment> findJpegSegment(ByteView data, bool (*wanted)(std::uint8_t marker)) {
  // Scanning starts after the two-byte start marker that detectPictureFormat required.
  std::size_t pos = 2;
  while (pos < data.size()) {
    // Decoders skip stray bytes before a marker, and any number of fill bytes 0xFF.
    while (pos < data.size() && data[pos] != 0xFF) ++pos;
    while (pos < data.size() && data[pos] == 0xFF) ++pos;
    if (pos >= data.size()) return std::nullopt;
    const std::uint8_t marker = data[pos++];
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
      continue;                               // no length field
    if (marker == 0xD9) return std::nullopt;  // the end, before any such segment
    // Both length bytes must be present before they are read.
    if (pos + 2 > data.size()) return std::nullopt;
    const std::size_t length = readBe16(data, pos);
    // A length below 2 cannot even count itself, and one running past the data means the file is
    // cut short.
    if (length < 2 || pos + length > data.size()) return std::nullopt;
    if (wanted(marker)) return JpegSegment{marker, pos, length};
    if (marker == 0xDA) return std::nullopt;  // entropy-coded data follows, not segments
    // The whole segment is skipped, so a large EXIF block with a thumbnail's own markers inside is
    // passed over rather than scanned.
    pos += length;
  }
  return std::nullopt;
}

PictureFormat detectPictureFormat(ByteView data) {
  // Each test reads only as many bytes as its signature has, so data shorter than every signature
  // falls through to unknown.
  if (startsWith(data, {0xFF, 0xD8})) return PictureFormat::jpeg;
  if (startsWith(data, {'B', 'M'})) return PictureFormat::bmp;
  if (startsWith(data, {0, 0, 1, 0}) || startsWith(data, {0, 0, 2, 0})) return PictureFormat::icon;
  if (startsWith(data, {'G', 'I', 'F', '8', '7', 'a'}) ||
      startsWith(data, {'G', 'I', 'F', '8', '9', 'a'})) {
    return PictureFormat::gif;
  }
  // PCX has no fixed signature: a first byte of 0x0A and limits on the next two bytes serve
  // instead.
  if (data.size() >= 3 && data[0] == 0x0A && data[1] <= 5 && data[1] != 1 && data[2] <= 1) {
    return PictureFormat::pcx;
  }
  if (startsWith(data, {0x89, 'P', 'N', 'G'})) {
    return PictureFormat::png;
  }
  return PictureFormat::unknown;
}

int headerWidth(ByteView data) {
  switch (detectPictureFormat(data)) {
    case PictureFormat::jpeg:
      return jpegWidth(data);
    case PictureFormat::png:
      // A PNG is detected by four bytes, but its width is read only after the full eight-byte
      // signature matches.
      return hasPngSignature(data) ? pngWidth(data) : 0;
    case PictureFormat::gif:
      return gifWidth(data);
    case PictureFormat::bmp:
      return bmpWidth(data);
    case PictureFormat::icon:
      return iconWidth(data);
    // No width is read from a PCX header here, though headerSize does give its size.
    case PictureFormat::pcx:
    case PictureFormat::unknown:
      return 0;
  }
  return 0;
}

std::optional<PictureSize> headerSize(ByteView data) {
  switch (detectPictureFormat(data)) {
    case PictureFormat::jpeg:
      return jpegSize(data);
    case PictureFormat::png:
      return pngSize(data);
    case PictureFormat::gif:
      if (data.size() < 13) return std::nullopt;
      // A zero side is returned as it is; checkPictureHeader refuses it.
      return PictureSize{static_cast<int>(readLe16(data, 6)), static_cast<int>(readLe16(data, 8))};
    case PictureFormat::bmp:
      // The bitmap information header follows the 14-byte file header.
      return bitmapInfoSize(data, 14, false);
    case PictureFormat::icon:
      return iconSize(data);
    case PictureFormat::pcx:
      return pcxSize(data);
    case PictureFormat::unknown:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace idr
