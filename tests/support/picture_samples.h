#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "text/bytes.h"

namespace idr::test {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
using PixelAt = std::function<Rgb(int x, int y)>;

// Pictures made here with libpng and libjpeg directly, independent of the code under test.
Bytes pngOf(int width, int height, const PixelAt& pixel);
Bytes jpegOf(int width, int height, const PixelAt& pixel, int quality = 90,
             bool progressive = false);

// Hand-made files, so that a header can claim any size whatever data follows.
Bytes bmpOf(int width, int height, const PixelAt& pixel);  // 24-bit, bottom-up
Bytes bmpHeaderClaiming(int width, int height);            // no pixel data
// A GIF whose logical screen has this size, with one black 1 x 1 frame: 35 bytes.
Bytes gifWithScreen(int screenWidth, int screenHeight);
// A 24-bit PCX (three 8-bit planes) of one grey level; header only without data.
Bytes pcxOf(int width, int height, std::uint8_t grey, bool withData = true);
// The same file with its header claiming another size (the PNG's header CRC made to match).
Bytes withPngSize(const Bytes& png, std::uint32_t width, std::uint32_t height);
Bytes withJpegFrameSize(const Bytes& jpeg, int width, int height);
// The JPEG with an EXIF block (APP1 after the start marker) that holds only this orientation.
Bytes withExifOrientation(const Bytes& jpeg, int orientation);
// An icon file whose one entry is this PNG.
Bytes iconOf(const Bytes& png);

// A JPEG file as libjpeg reads it back.
struct DecodedJpeg {
  bool ok = false;
  int width = 0, height = 0, components = 0;
  bool progressive = false;
  bool arithmetic = false;
  std::vector<std::uint8_t> rgb;
  std::vector<std::array<std::uint16_t, 64>> quantTables;  // in table slot order
  std::vector<std::array<std::uint8_t, 17>> huffmanBits;   // DC then AC tables, each slot used
  Rgb at(int x, int y) const;
};
DecodedJpeg readJpeg(const Bytes& file);

// The quantisation tables libjpeg sets for a colour picture at `quality` (baseline tables).
std::vector<std::array<std::uint16_t, 64>> referenceQuantTables(int quality);
// The Huffman table bit counts of a non-optimised encode (libjpeg's standard tables).
std::vector<std::array<std::uint8_t, 17>> standardHuffmanBits();

Bytes fixture(const std::string& name);  // tests/fixtures/picture/<name>
Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& data);

}  // namespace idr::test
