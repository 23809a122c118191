#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "picture/picture.h"
#include "picture_samples.h"
#include "platform/native_path.h"
#include "temp_dir.h"
#include "utf8_text.h"

namespace idr::test {
namespace {

namespace fs = std::filesystem;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0},
    kWhite{255, 255, 255};

Text textPath(const fs::path& path) {
  return textFromNativePath(test::u8String(path));
}

bool near(Rgb a, Rgb b, int tolerance = 24) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

std::string describe(Rgb c) {
  return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
         std::to_string(c.blue) + ")";
}

// The four quadrants of a 480 x 302 result, sampled well inside each.
void expectQuadrants(const DecodedJpeg& result, Rgb topLeft, Rgb topRight, Rgb bottomLeft,
                     Rgb bottomRight, const std::string& label) {
  ASSERT_TRUE(result.ok) << label;
  ASSERT_EQ(result.width, 480) << label;
  ASSERT_EQ(result.height, 302) << label;
  const struct {
    int x, y;
    Rgb expected;
  } samples[] = {
      {120, 75, topLeft}, {360, 75, topRight}, {120, 226, bottomLeft}, {360, 226, bottomRight}};
  for (const auto& s : samples) {
    EXPECT_TRUE(near(result.at(s.x, s.y), s.expected))
        << label << " at " << s.x << "," << s.y << ": " << describe(result.at(s.x, s.y))
        << " instead of " << describe(s.expected);
  }
}

Rgb quadrant(int x, int y, int width, int height) {
  if (y < height / 2) return x < width / 2 ? kRed : kGreen;
  return x < width / 2 ? kBlue : kYellow;
}

// Reference pictures written by netpbm in every format and variant the loader reads; each has
// red, green, blue and yellow quadrants (transparent parts become white). A mix-up of rows,
// channels, palettes or planes shows as a wrong colour in the written JPEG.
TEST(DownscalePicture, EveryFormatArrivesUprightInItsColours) {
  struct Case {
    const char* name;
    bool transparentCorner;
  } cases[] = {
      {"quad.jpg", false},        {"quad-progressive.jpg", false},
      {"quad.png", false},        {"quad-interlaced.png", false},
      {"quad.gif", false},        {"quad-interlaced.gif", false},
      {"quad-24.bmp", false},     {"quad-8.bmp", false},
      {"quad-4.bmp", false},      {"quad-os2-24.bmp", false},
      {"quad-os2-4.bmp", false},  {"quad.ico", false},
      {"quad-alpha.ico", true},   {"quad-alpha-png.ico", true},
      {"quad-planes.pcx", false}, {"quad-planes4.pcx", false},
      {"quad-packed.pcx", false}, {"quad-8bit.pcx", false},
      {"quad-24bit.pcx", false},
  };
  TempDir folder;
  for (const Case& c : cases) {
    const fs::path source = folder.path() / c.name;
    writeFile(source, fixture(c.name));
    const fs::path destination = folder.path() / (std::string(c.name) + ".out");
    ASSERT_TRUE(downscalePicture(textPath(source), textPath(destination))) << c.name;
    expectQuadrants(readJpeg(readFile(destination)), kRed, kGreen, kBlue,
                    c.transparentCorner ? kWhite : kYellow, c.name);
  }
}

// Hand-made bitmaps for the variants netpbm does not write: top-down rows, 16- and 32-bit
// pixels with bit fields, run-length encoding.
std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
std::string le16(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// A BMP file with a 40-byte header, the given extra bytes (masks, palette) and pixel bits.
Bytes bmpFile(int width, int height, int bits, std::uint32_t compression, const std::string& extra,
              const std::string& pixels) {
  std::string header = le32(40) + le32(static_cast<std::uint32_t>(width)) +
                       le32(static_cast<std::uint32_t>(height)) + le16(1) + le16(bits) +
                       le32(compression) + le32(static_cast<std::uint32_t>(pixels.size())) +
                       le32(2835) + le32(2835) + le32(0) + le32(0);
  const std::uint32_t offset = static_cast<std::uint32_t>(14 + header.size() + extra.size());
  return Bytes("BM" + le32(offset + static_cast<std::uint32_t>(pixels.size())) + le32(0) +
               le32(offset) + header + extra + pixels);
}

TEST(DownscalePicture, HandMadeBitmapVariants) {
  const int w = 4, h = 4;
  // 32-bit top-down with bit fields in the order B G R X.
  std::string rows32;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = quadrant(x, y, w, h);
      rows32 += std::string{static_cast<char>(c.blue), static_cast<char>(c.green),
                            static_cast<char>(c.red), 0};
    }
  }
  const Bytes topDown32 = bmpFile(w, -h, 32, 3, le32(0xFF0000) + le32(0xFF00) + le32(0xFF), rows32);
  // 16-bit 5-6-5, bottom-up.
  std::string rows16;
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = quadrant(x, y, w, h);
      rows16 += le16(((c.red >> 3) << 11) | ((c.green >> 2) << 5) | (c.blue >> 3));
    }
  }
  const Bytes bitFields16 =
      bmpFile(w, h, 16, 3, le32(0xF800) + le32(0x07E0) + le32(0x001F), rows16);
  // 8-bit run lengths, bottom-up: palette red, green, blue, yellow; runs, a literal and codes.
  const std::string palette = le32(0xFF0000) + le32(0x00FF00) + le32(0x0000FF) + le32(0xFFFF00);
  const std::string rle8 = std::string("\x02\x02\x02\x03\x00\x00", 6) +  // bottom: blue, yellow
                           std::string("\x00\x04\x02\x02\x03\x03\x00\x00", 8) +  // literal of 4
                           std::string("\x02\x00\x02\x01\x00\x00", 6) +          // top: red, green
                           std::string("\x02\x00\x02\x01\x00\x01", 6);           // end of bitmap
  const Bytes runLength8 = bmpFile(w, h, 8, 1, palette, rle8);
  // 4-bit run lengths: a run alternates the two nibbles of its byte ("02 01" is red, green).
  const std::string rle4 =
      std::string("\x02\x22\x02\x33\x00\x00", 6) +          // bottom: blue, yellow
      std::string("\x00\x04\x22\x33\x00\x00", 6) +          // literal of 4
      std::string("\x01\x00\x02\x01\x01\x11\x00\x00", 8) +  // red, alternating, green
      std::string("\x02\x00\x02\x11\x00\x01", 6);           // top, end of bitmap
  const Bytes runLength4 = bmpFile(w, h, 4, 2, palette, rle4);

  TempDir folder;
  const std::pair<const char*, Bytes> cases[] = {
      {"top-down-32.bmp", topDown32},
      {"bit-fields-16.bmp", bitFields16},
      {"rle8.bmp", runLength8},
      {"rle4.bmp", runLength4},
  };
  for (const auto& [name, data] : cases) {
    writeFile(folder.path() / name, data);
    ASSERT_TRUE(
        downscalePicture(textPath(folder.path() / name), textPath(folder.path() / "out.jpg")))
        << name;
    expectQuadrants(readJpeg(readFile(folder.path() / "out.jpg")), kRed, kGreen, kBlue, kYellow,
                    name);
  }
}

// A 32-bit icon carries its transparency in the alpha bytes; its AND mask here says "all
// opaque", so only a reader that uses the alpha whitens the bottom right quadrant.
TEST(DownscalePicture, IconWithAlphaChannel) {
  const int w = 4, h = 4;
  std::string bits;
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = quadrant(x, y, w, h);
      const char alpha = (x >= w / 2 && y >= h / 2) ? 0 : '\xFF';
      bits += std::string{static_cast<char>(c.blue), static_cast<char>(c.green),
                          static_cast<char>(c.red), alpha};
    }
  }
  const std::string mask(static_cast<std::size_t>(h) * 4, '\0');
  const std::string header = le32(40) + le32(w) + le32(2 * h) + le16(1) + le16(32) + le32(0) +
                             le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
  const std::string image = header + bits + mask;
  const std::string directory = le16(0) + le16(1) + le16(1) + std::string{w, h, 0, 0} + le16(1) +
                                le16(32) + le32(static_cast<std::uint32_t>(image.size())) +
                                le32(22);
  TempDir folder;
  writeFile(folder.path() / "alpha.ico", Bytes(directory + image));
  ASSERT_TRUE(
      downscalePicture(textPath(folder.path() / "alpha.ico"), textPath(folder.path() / "out.jpg")));
  expectQuadrants(readJpeg(readFile(folder.path() / "out.jpg")), kRed, kGreen, kBlue, kWhite,
                  "32-bit icon");
}

// What the recognition run relies on: a PNG 481 wide is rewritten in place, under its ".png"
// name, as a baseline RGB JPEG of 480 x 302 with libjpeg's quality-75 tables and optimised
// Huffman tables.
TEST(DownscalePicture, RewritesAPngInPlaceAsTheAgreedJpeg) {
  TempDir folder;
  const fs::path photo = folder.path() / test::u8Path("\xE4\xBA\xBA\xE8\x84\xB8.png");  // 人脸.png
  writeFile(photo, pngOf(481, 300, [](int x, int y) { return quadrant(x, y, 481, 300); }));

  ASSERT_TRUE(downscalePicture(textPath(photo), textPath(photo)));
  const Bytes written = readFile(photo);
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(written[0], 0xFF);
  EXPECT_EQ(written[1], 0xD8);
  const DecodedJpeg jpeg = readJpeg(written);
  expectQuadrants(jpeg, kRed, kGreen, kBlue, kYellow, "png");
  EXPECT_EQ(jpeg.components, 3);
  EXPECT_FALSE(jpeg.progressive);
  EXPECT_FALSE(jpeg.arithmetic);
  EXPECT_EQ(jpeg.quantTables, test::referenceQuantTables(75));
  // Optimised tables are fitted to the picture; none of them is one of the standard tables.
  const auto standard = test::standardHuffmanBits();
  ASSERT_FALSE(jpeg.huffmanBits.empty());
  for (const auto& bits : jpeg.huffmanBits) {
    for (const auto& s : standard) EXPECT_NE(bits, s);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(DownscalePicture, StretchesWithoutKeepingProportions) {
  TempDir folder;
  // 2000 x 500 (JPEG, decoded at reduced size) and 2000 x 100 (grows in height).
  const std::pair<int, int> sizes[] = {{2000, 500}, {2000, 100}};
  for (auto [w, h] : sizes) {
    const fs::path source = folder.path() / "wide.jpg";
    const int width = w, height = h;  // clang 14 cannot capture structured bindings
    writeFile(source, jpegOf(w, h, [width, height](int x, int y) {
                return quadrant(x, y, width, height);
              }));
    ASSERT_TRUE(downscalePicture(textPath(source), textPath(folder.path() / "out.jpg")));
    expectQuadrants(readJpeg(readFile(folder.path() / "out.jpg")), kRed, kGreen, kBlue, kYellow,
                    std::to_string(w) + "x" + std::to_string(h));
  }
}

// A one-pixel checkerboard must come out as an even grey: picking single pixels instead of
// averaging areas would leave black and white patches or stripes.
TEST(DownscalePicture, AveragesAreasRatherThanPickingPixels) {
  TempDir folder;
  const fs::path source = folder.path() / "checks.png";
  writeFile(source, pngOf(1000, 700, [](int x, int y) {
              const std::uint8_t v = (x + y) % 2 ? 255 : 0;
              return Rgb{v, v, v};
            }));
  ASSERT_TRUE(downscalePicture(textPath(source), textPath(folder.path() / "out.jpg")));
  const DecodedJpeg result = readJpeg(readFile(folder.path() / "out.jpg"));
  ASSERT_TRUE(result.ok);
  for (int y = 0; y < result.height; y += 7) {
    for (int x = 0; x < result.width; x += 5) {
      ASSERT_TRUE(near(result.at(x, y), Rgb{128, 128, 128}, 12))
          << x << "," << y << " " << describe(result.at(x, y));
    }
  }
}

// Cut or damaged files of every format, unknown data and missing sources: nothing is written,
// the destination keeps its bytes, and no stray file appears.
TEST(DownscalePicture, UnreadableSourcesLeaveTheDestinationUntouched) {
  std::vector<std::pair<std::string, Bytes>> sources;
  for (const char* name : {"quad.jpg", "quad-progressive.jpg", "quad.png", "quad-interlaced.png",
                           "quad.gif", "quad-24.bmp", "quad-8.bmp", "quad.ico",
                           "quad-alpha-png.ico", "quad-24bit.pcx", "quad-8bit.pcx"}) {
    const Bytes whole = fixture(name);
    for (std::size_t keep : {std::size_t{2}, whole.size() / 3, whole.size() * 2 / 3}) {
      sources.emplace_back(std::string(name) + " cut to " + std::to_string(keep),
                           Bytes(whole.data(), keep));
    }
  }
  std::string garbledJpeg = fixture("quad.jpg").str();
  for (std::size_t i = garbledJpeg.size() / 2; i < garbledJpeg.size() - 2; ++i)
    garbledJpeg[i] = '\xFF';
  sources.emplace_back("jpeg with its scan overwritten", Bytes(garbledJpeg));
  std::string badDeflate = fixture("quad.png").str();
  badDeflate[45] ^= 0x55;
  sources.emplace_back("png with damaged pixels", Bytes(badDeflate));
  sources.emplace_back("text", Bytes::fromView("not a picture at all"));
  sources.emplace_back("empty", Bytes());

  TempDir folder;
  const fs::path destination = folder.path() / "photo.jpg";
  const Bytes original = Bytes::fromView("the user's own photo");
  for (const auto& [label, data] : sources) {
    writeFile(folder.path() / "source", data);
    writeFile(destination, original);
    EXPECT_FALSE(downscalePicture(textPath(folder.path() / "source"), textPath(destination)))
        << label;
    EXPECT_EQ(readFile(destination), original) << label;
  }
  EXPECT_FALSE(downscalePicture(textPath(folder.path() / "missing.png"), textPath(destination)));
  EXPECT_FALSE(downscalePicture(textPath(folder.path()), textPath(destination)));
  EXPECT_EQ(readFile(destination), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

// Each call works on its own picture in memory: simultaneous downscales never swap pictures.
TEST(DownscalePicture, SimultaneousCallsKeepTheirOwnPictures) {
  TempDir folder;
  const Rgb colours[] = {kRed, kBlue, kGreen, kYellow};
  for (int i = 0; i < 4; ++i) {
    const Rgb c = colours[i];
    writeFile(folder.path() / (std::to_string(i) + ".jpg"),
              jpegOf(1200, 900, [c](int, int) { return c; }));
  }
  std::vector<std::thread> runs;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) {
      runs.emplace_back([&, i, round] {
        const fs::path source = folder.path() / (std::to_string(i) + ".jpg");
        const fs::path target =
            folder.path() / (std::to_string(i) + "-" + std::to_string(round) + ".out");
        EXPECT_TRUE(downscalePicture(textPath(source), textPath(target)));
      });
    }
  }
  for (auto& r : runs) r.join();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) {
      const fs::path target =
          folder.path() / (std::to_string(i) + "-" + std::to_string(round) + ".out");
      expectQuadrants(readJpeg(readFile(target)), colours[i], colours[i], colours[i], colours[i],
                      target.string());
    }
  }
}

}  // namespace
}  // namespace idr::test
