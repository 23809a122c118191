#include "picture/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <optional>
#include <vector>

namespace idr {
namespace {

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kAlphaBitFields = 6,
};

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
};

// One colour channel held in a bit mask of a 16- or 32-bit pixel.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t maximum = 0;

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    maximum = mask >> shift;
  }
  std::uint8_t operator()(std::uint32_t pixel) const {
    if (mask == 0) return 0;
    const std::uint64_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255u + maximum / 2) / maximum);
  }
};

// Everything the header, masks and palette say about the bitmap.
struct Layout {
  int width = 0;
  int height = 0;  // positive; see topDown
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kRgb;
  std::array<Channel, 4> channels;  // red, green, blue, alpha
  std::vector<Colour> palette;
  std::size_t pixelStart = 0;  // offset of the colour bits in the data given
};

// Parses the header at `at` of `data`. `pixelOffset` is the file header's offset of the colour
// bits (0 when there is none, as in icons: the bits follow the palette). Icons count the colour
// bits and the mask in their height.
std::optional<Layout> parseLayout(ByteView data, std::size_t at, std::size_t pixelOffset,
                                  bool icon) {
  const std::size_t headerSize = readLe32(data, at);
  if (headerSize < 12 || at + headerSize > data.size()) return std::nullopt;
  Layout layout;
  const bool core = headerSize == 12;
  const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 ||
                       headerSize == 108 || headerSize == 124;
  const bool os2 = !core && !windows && headerSize >= 16 && headerSize <= 64;
  if (!core && !windows && !os2) return std::nullopt;

  std::int64_t height = 0;
  int planes = 0;
  if (core) {
    layout.width = static_cast<int>(readLe16(data, at + 4));
    height = readLe16(data, at + 6);
    planes = static_cast<int>(readLe16(data, at + 8));
    layout.bitCount = static_cast<int>(readLe16(data, at + 10));
  } else {
    layout.width = static_cast<std::int32_t>(readLe32(data, at + 4));
    height = static_cast<std::int32_t>(readLe32(data, at + 8));
    planes = static_cast<int>(readLe16(data, at + 12));
    layout.bitCount = static_cast<int>(readLe16(data, at + 14));
    if (headerSize >= 20) layout.compression = readLe32(data, at + 16);
  }
  (void)planes;  // writers are careless with it and readers ignore it
  if (icon) height /= 2;
  layout.topDown = height < 0;
  height = height < 0 ? -height : height;
  if (layout.width <= 0 || height <= 0 || layout.width > kMaxPictureSide ||
      height > kMaxPictureSide) {
    return std::nullopt;
  }
  layout.height = static_cast<int>(height);

  // Which bit counts go with which compression. OS/2 2.x uses 3 and 4 for its own Huffman and
  // RLE24 schemes, which nobody writes any more.
  const int bits = layout.bitCount;
  const std::uint32_t compression = layout.compression;
  bool valid = false;
  if (compression == kRgb) {
    valid =
        bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
  } else if (compression == kRle8) {
    valid = bits == 8;
  } else if (compression == kRle4) {
    valid = bits == 4;
  } else if (compression == kBitFields || compression == kAlphaBitFields) {
    valid = windows && (bits == 16 || bits == 32);
  }
  if (!valid || (layout.topDown && (compression == kRle8 || compression == kRle4))) {
    return std::nullopt;
  }

  // Bit masks: in the header from version 2 on, after a 40-byte header otherwise.
  std::size_t afterHeader = at + headerSize;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    std::size_t maskAt = afterHeader;
    if (headerSize == 40) {
      const std::size_t count = compression == kAlphaBitFields ? 4 : 3;
      if (afterHeader + count * 4 > data.size()) return std::nullopt;
      afterHeader += count * 4;
    } else {
      maskAt = at + 40;
    }
    for (std::size_t c = 0; c < 3; ++c)
      layout.channels[c] = Channel(readLe32(data, maskAt + c * 4));
  } else if (bits == 16) {
    layout.channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel(0)};
  } else if (bits == 32) {
    layout.channels = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel(0)};
  }
  if (icon && bits == 32) layout.channels[3] = Channel(0xFF000000u);

  // Palette: 3-byte entries after a core header, 4-byte entries otherwise.
  const std::size_t entrySize = core ? 3 : 4;
  std::size_t entries = 0;
  if (bits <= 8) {
    const std::size_t declared = headerSize >= 36 ? readLe32(data, at + 32) : 0;
    const std::size_t most = std::size_t{1} << bits;
    entries = declared == 0 || declared > most ? most : declared;
    std::size_t room = (data.size() - afterHeader) / entrySize;
    if (pixelOffset > afterHeader) room = std::min(room, (pixelOffset - afterHeader) / entrySize);
    entries = std::min(entries, room);
    if (entries == 0) return std::nullopt;
    layout.palette.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t e = afterHeader + i * entrySize;
      layout.palette[i] = {data[e + 2], data[e + 1], data[e]};
    }
  }
  const std::size_t paletteEnd = afterHeader + entries * entrySize;
  layout.pixelStart =
      pixelOffset >= afterHeader && pixelOffset < data.size() ? pixelOffset : paletteEnd;
  return layout;
}

std::size_t rowStride(std::size_t width, int bitCount) {
  return (width * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

Colour paletteColour(const Layout& layout, std::size_t index) {
  return index < layout.palette.size() ? layout.palette[index] : Colour{};
}

// Converts one stored row of colour bits to RGB.
void convertRow(const Layout& layout, const std::uint8_t* bits, std::uint8_t* rgb) {
  const std::size_t width = static_cast<std::size_t>(layout.width);
  auto put = [&](std::size_t x, Colour c) {
    rgb[x * 3] = c.red;
    rgb[x * 3 + 1] = c.green;
    rgb[x * 3 + 2] = c.blue;
  };
  switch (layout.bitCount) {
    case 1:
    case 4:
    case 8: {
      const int per = 8 / layout.bitCount;
      const unsigned mask = (1u << layout.bitCount) - 1;
      for (std::size_t x = 0; x < width; ++x) {
        const int shift = 8 - layout.bitCount * (static_cast<int>(x % per) + 1);
        put(x, paletteColour(layout, (bits[x / per] >> shift) & mask));
      }
      break;
    }
    case 24:
      for (std::size_t x = 0; x < width; ++x)
        put(x, {bits[x * 3 + 2], bits[x * 3 + 1], bits[x * 3]});
      break;
    case 16:
    case 32: {
      const std::size_t bytes = static_cast<std::size_t>(layout.bitCount) / 8;
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = bits + x * bytes;
        std::uint32_t pixel = p[0] | (p[1] << 8);
        if (bytes == 4) pixel |= (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        put(x, {layout.channels[0](pixel), layout.channels[1](pixel), layout.channels[2](pixel)});
      }
      break;
    }
  }
}

// Run-length bitmaps may skip pixels and end early, so they are expanded into palette indices
// first. Skipped pixels keep index 0. False when the data ends before the end-of-bitmap code.
bool expandRunLengths(const Layout& layout, ByteView data, std::vector<std::uint8_t>& indices) {
  const std::size_t width = static_cast<std::size_t>(layout.width);
  const std::size_t height = static_cast<std::size_t>(layout.height);
  if (width * height > kMaxBufferedPixels) return false;
  try {
    indices.assign(width * height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool four = layout.compression == kRle4;
  std::size_t pos = layout.pixelStart;
  std::size_t x = 0, row = 0;  // row counts from the bottom
  auto put = [&](std::uint8_t index) {
    if (x < width && row < height) indices[(height - 1 - row) * width + x] = index;
    ++x;
  };
  while (pos + 2 <= data.size()) {
    const std::uint8_t count = data[pos];
    const std::uint8_t value = data[pos + 1];
    pos += 2;
    if (count > 0) {  // a run of one value (RLE4: two alternating nibbles)
      for (int i = 0; i < count; ++i)
        put(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // move right and up
      if (pos + 2 > data.size()) return false;
      x += data[pos];
      row += data[pos + 1];
      pos += 2;
    } else {  // a literal stretch, padded to an even number of bytes
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      if (pos + bytes > data.size()) return false;
      for (int i = 0; i < value; ++i) {
        put(four ? ((i % 2 == 0) ? data[pos + i / 2] >> 4 : data[pos + i / 2] & 0x0F)
                 : data[pos + i]);
      }
      pos += bytes + (bytes & 1);
    }
    if (row > height) return true;  // the rest would fall outside the picture
  }
  return row >= height;  // every row written, only the end code missing
}

// The AND mask of an icon: a 1-bit row set where the pixel is transparent.
bool maskedOut(const std::uint8_t* maskRow, std::size_t x) {
  return maskRow != nullptr && ((maskRow[x / 8] >> (7 - x % 8)) & 1) != 0;
}

bool decodeBitmap(ByteView data, const Layout& layout, bool icon, RowSink& sink) {
  const std::size_t width = static_cast<std::size_t>(layout.width);
  const std::size_t height = static_cast<std::size_t>(layout.height);
  const bool runLengths = layout.compression == kRle8 || layout.compression == kRle4;
  const std::size_t stride = rowStride(width, layout.bitCount);

  std::vector<std::uint8_t> indices;  // expanded run-length bitmap, top row first
  if (runLengths) {
    if (!expandRunLengths(layout, data, indices)) return false;
  } else if (layout.pixelStart > data.size() || stride * height > data.size() - layout.pixelStart) {
    return false;
  }

  // Icons: the transparency mask follows the colour bits. 32-bit icons carry alpha instead;
  // the mask only counts when every alpha value is 0 (older icons).
  const std::size_t maskStride = rowStride(width, 1);
  const std::size_t maskStart = layout.pixelStart + stride * height;
  const bool hasMask = icon && !runLengths && maskStart <= data.size() &&
                       maskStride * height <= data.size() - maskStart;
  bool useAlpha = false;
  if (icon && layout.bitCount == 32 && !runLengths) {
    for (std::size_t i = 0; i < width * height && !useAlpha; ++i) {
      useAlpha = data[layout.pixelStart + i * 4 + 3] != 0;
    }
  }

  std::vector<std::uint8_t> rgb;
  try {
    rgb.resize(width * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!sink.start(layout.width, layout.height)) return false;

  for (std::size_t stored = 0; stored < height; ++stored) {
    const std::size_t y = layout.topDown ? stored : height - 1 - stored;
    if (runLengths) {
      const std::uint8_t* row = indices.data() + y * width;
      for (std::size_t x = 0; x < width; ++x) {
        const Colour c = paletteColour(layout, row[x]);
        rgb[x * 3] = c.red;
        rgb[x * 3 + 1] = c.green;
        rgb[x * 3 + 2] = c.blue;
      }
    } else {
      const std::uint8_t* bits = data.data() + layout.pixelStart + stored * stride;
      convertRow(layout, bits, rgb.data());
      if (useAlpha) {
        for (std::size_t x = 0; x < width; ++x) {
          const unsigned alpha = bits[x * 4 + 3];
          for (int c = 0; c < 3; ++c) {
            std::uint8_t& v = rgb[x * 3 + c];
            v = static_cast<std::uint8_t>((v * alpha + 255u * (255u - alpha) + 127u) / 255u);
          }
        }
      } else if (hasMask) {
        const std::uint8_t* maskRow = data.data() + maskStart + stored * maskStride;
        for (std::size_t x = 0; x < width; ++x) {
          if (maskedOut(maskRow, x)) rgb[x * 3] = rgb[x * 3 + 1] = rgb[x * 3 + 2] = 0xFF;
        }
      }
    }
    sink.putRow(static_cast<int>(y), rgb.data());
  }
  return true;
}

}  // namespace

bool decodeBmp(ByteView file, RowSink& sink) {
  if (file.size() < 18 || file[0] != 'B' || file[1] != 'M') return false;
  const std::size_t pixelOffset = readLe32(file, 10);
  const std::optional<Layout> layout = parseLayout(file, 14, pixelOffset, false);
  return layout && decodeBitmap(file, *layout, false, sink);
}

bool decodeIconBitmap(ByteView bitmap, RowSink& sink) {
  const std::optional<Layout> layout = parseLayout(bitmap, 0, 0, true);
  return layout && decodeBitmap(bitmap, *layout, true, sink);
}

}  // namespace idr
