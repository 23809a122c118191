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
Bytes jpegOf(int width, int height, const PixelAt& pixel, int quality = 90);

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
