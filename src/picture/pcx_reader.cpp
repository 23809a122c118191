#include "picture/pcx_reader.h"

#include <array>
#include <new>
#include <vector>

namespace idr {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kEndPaletteSize = 769;  // marker byte 0x0C and 256 RGB triples

// Hands out the decoded bytes of the picture data one scanline at a time. Runs may carry on
// from one scanline into the next, so the state lives across calls.
class ScanlineDecoder {
 public:
  ScanlineDecoder(ByteView data, bool runLengths) : data_(data), runLengths_(runLengths) {}

  bool next(std::vector<std::uint8_t>& line) {
    for (std::uint8_t& out : line) {
      if (repeat_ == 0) {
        if (position_ >= data_.size()) return false;
        std::uint8_t byte = data_[position_++];
        repeat_ = 1;
        if (runLengths_ && (byte & 0xC0) == 0xC0) {
          if (position_ >= data_.size()) return false;
          repeat_ = byte & 0x3F;
          byte = data_[position_++];
          if (repeat_ == 0) continue;  // an empty run: nothing to write
        }
        value_ = byte;
      }
      out = value_;
      --repeat_;
    }
    return true;
  }

 private:
  ByteView data_;
  bool runLengths_;
  std::size_t position_ = 0;
  std::uint8_t value_ = 0;
  unsigned repeat_ = 0;
};

}  // namespace

bool decodePcx(ByteView file, RowSink& sink) {
  if (file.size() < kHeaderSize || file[0] != 0x0A || file[2] > 1) return false;
  const int bits = file[3];
  const int planes = file[65];
  const std::size_t bytesPerLine = readLe16(file, 66);
  const int xMin = static_cast<int>(readLe16(file, 4)), yMin = static_cast<int>(readLe16(file, 6));
  const int xMax = static_cast<int>(readLe16(file, 8)), yMax = static_cast<int>(readLe16(file, 10));
  const int width = xMax - xMin + 1;
  const int height = yMax - yMin + 1;
  if (width <= 0 || height <= 0) return false;

  const bool indexedPlanes = bits == 1 && planes >= 1 && planes <= 4;
  const bool packed = (bits == 2 || bits == 4 || bits == 8) && planes == 1;
  const bool trueColour = bits == 8 && (planes == 3 || planes == 4);
  if (!indexedPlanes && !packed && !trueColour) return false;
  if (bytesPerLine * 8 < static_cast<std::size_t>(width) * bits) return false;

  // Palette: black and white for 1-bit pictures, the header's 16 colours for up to 16 colours,
  // a 256-colour block at the end of the file for 8-bit pictures. Without that block (a file
  // cut short) the colours are unknown.
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  ByteView data = file.subspan(kHeaderSize);
  if (bits == 8 && planes == 1) {
    if (file.size() < kHeaderSize + kEndPaletteSize ||
        file[file.size() - kEndPaletteSize] != 0x0C) {
      return false;
    }
    for (std::size_t i = 0; i < 256; ++i) {
      for (std::size_t c = 0; c < 3; ++c) palette[i][c] = file[file.size() - 768 + i * 3 + c];
    }
    data = data.first(data.size() - kEndPaletteSize);
  } else if (bits == 1 && planes == 1) {
    palette[1] = {0xFF, 0xFF, 0xFF};
  } else {
    for (std::size_t i = 0; i < 16; ++i) {
      for (std::size_t c = 0; c < 3; ++c) palette[i][c] = file[16 + i * 3 + c];
    }
  }

  std::vector<std::uint8_t> line, rgb;
  try {
    line.resize(bytesPerLine * static_cast<std::size_t>(planes));
    rgb.resize(static_cast<std::size_t>(width) * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!sink.start(width, height)) return false;

  ScanlineDecoder decoder(data, file[2] == 1);
  for (int y = 0; y < height; ++y) {
    if (!decoder.next(line)) return false;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      std::uint8_t* pixel = rgb.data() + x * 3;
      if (trueColour) {
        for (std::size_t c = 0; c < 3; ++c) pixel[c] = line[c * bytesPerLine + x];
        continue;
      }
      unsigned index = 0;
      if (indexedPlanes) {
        for (int p = 0; p < planes; ++p) {
          index |= ((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << p;
        }
      } else {
        const std::size_t perByte = 8 / static_cast<std::size_t>(bits);
        const int shift = 8 - bits * static_cast<int>(x % perByte + 1);
        index = (line[x / perByte] >> shift) & ((1u << bits) - 1);
      }
      pixel[0] = palette[index][0];
      pixel[1] = palette[index][1];
      pixel[2] = palette[index][2];
    }
    sink.putRow(y, rgb.data());
  }
  return true;
}

}  // namespace idr
