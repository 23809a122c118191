#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "picture/picture.h"
#include "picture_samples.h"
#include "platform/native_path.h"
#include "temp_dir.h"
#include "utf8_text.h"

namespace idr::test {
namespace {

namespace fs = std::filesystem;

Rgb grey(int, int) {
  return {128, 128, 128};
}

std::string withSize16(std::string bytes, std::size_t at, unsigned value, bool bigEndian) {
  bytes[at] = static_cast<char>(bigEndian ? value >> 8 : value & 0xFF);
  bytes[at + 1] = static_cast<char>(bigEndian ? value & 0xFF : value >> 8);
  return bytes;
}

// Where the frame header of a JPEG ends: all that the width needs.
std::size_t jpegHeaderLength(const Bytes& jpeg) {
  const std::string& s = jpeg.str();
  std::size_t sof = s.find("\xFF\xC0");
  if (sof == std::string::npos) sof = s.find("\xFF\xC2");
  return sof + 2 +
         ((static_cast<unsigned char>(s[sof + 2]) << 8) | static_cast<unsigned char>(s[sof + 3]));
}

// Every reference picture is 16 pixels wide; the width needs exactly the header, and any
// shorter prefix of the file is unreadable.
TEST(PictureWidth, ReadsEachFormatFromItsHeaderAlone) {
  struct Case {
    const char* name;
    std::size_t headerLength;  // 0: the JPEG frame header, found in the file
  } cases[] = {
      {"quad.png", 33},
      {"quad-interlaced.png", 33},
      {"quad.gif", 13},
      {"quad-interlaced.gif", 13},
      {"quad-24.bmp", 54},
      {"quad-8.bmp", 54},
      {"quad-os2-24.bmp", 26},
      {"quad.ico", 22},
      {"quad-alpha-png.ico", 22},
      {"quad.jpg", 0},
      {"quad-progressive.jpg", 0},
  };
  for (const Case& c : cases) {
    const Bytes file = fixture(c.name);
    const std::size_t header = c.headerLength ? c.headerLength : jpegHeaderLength(file);
    EXPECT_EQ(pictureWidth(file), 16) << c.name;
    EXPECT_EQ(pictureWidth(Bytes(file.data(), header)), 16) << c.name;
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, header / 2, header - 1}) {
      EXPECT_EQ(pictureWidth(Bytes(file.data(), cut)), 0) << c.name << " cut at " << cut;
    }
  }
}

TEST(PictureWidth, PcxAndUnknownDataHaveNoWidth) {
  EXPECT_EQ(pictureWidth(fixture("quad-24bit.pcx")), 0);
  EXPECT_EQ(pictureWidth(Bytes::fromView("just some text that is not a picture")), 0);
  EXPECT_EQ(pictureWidth(Bytes()), 0);
}

TEST(PictureWidth, TellsApartTheWidthsAroundTheDownscaleLimit) {
  EXPECT_EQ(pictureWidth(pngOf(480, 2, grey)), 480);
  EXPECT_EQ(pictureWidth(pngOf(481, 2, grey)), 481);
  EXPECT_EQ(pictureWidth(jpegOf(481, 8, grey)), 481);
}

// Phone photos put EXIF (often with a thumbnail) and other segments before the frame header.
TEST(PictureWidth, JpegWithManySegmentsBeforeTheFrame) {
  const std::string plain = jpegOf(4000 / 8, 8, grey).str();
  std::string segments;
  auto segment = [&](unsigned char marker, std::size_t length) {
    segments += '\xFF';
    segments += static_cast<char>(marker);
    segments += static_cast<char>(length >> 8);
    segments += static_cast<char>(length & 0xFF);
    segments += std::string(length - 2, '\xFF');  // fill that looks like markers
  };
  segment(0xE1, 65535);  // EXIF with thumbnail
  segment(0xE1, 4000);   // XMP
  segment(0xE2, 600);    // ICC profile
  segment(0xFE, 2);      // an empty comment
  const std::string withSegments = plain.substr(0, 2) + segments + "\xFF\xFF" + plain.substr(2);
  EXPECT_EQ(pictureWidth(Bytes(withSegments)), 500);
}

TEST(PictureWidth, CorruptHeadersGiveZero) {
  const std::string png = fixture("quad.png").str();
  std::string badCrc = png;
  badCrc[18] = '\x7F';  // width changed, CRC not
  const std::string bmp = fixture("quad-24.bmp").str();
  std::string negativeWidth = bmp;
  negativeWidth.replace(18, 4, "\xF0\xFF\xFF\xFF", 4);
  std::string unknownHeader = bmp;
  unknownHeader[14] = 99;
  std::string noIcons = fixture("quad.ico").str();
  noIcons[4] = 0;
  const std::string jpeg = fixture("quad.jpg").str();
  const std::size_t sof = jpegHeaderLength(fixture("quad.jpg")) - 19;  // marker, 3 components
  std::string zeroWidth = withSize16(jpeg, sof + 7, 0, true);
  std::string badLength = withSize16(jpeg, 4, 1, true);  // a segment shorter than its length

  for (const std::string& corrupt :
       {badCrc, negativeWidth, unknownHeader, noIcons, zeroWidth, badLength}) {
    EXPECT_EQ(pictureWidth(Bytes(corrupt)), 0);
  }
}

TEST(PictureWidth, BmpVariantsAndIconSizes) {
  // A top-down bitmap has a negative height; the width is unaffected.
  std::string topDown = fixture("quad-24.bmp").str();
  topDown.replace(22, 4, "\xF6\xFF\xFF\xFF", 4);
  EXPECT_EQ(pictureWidth(Bytes(topDown)), 16);
  // An icon entry width of 0 means 256; cursors use the same directory.
  std::string icon = fixture("quad.ico").str();
  icon[6] = 0;
  EXPECT_EQ(pictureWidth(Bytes(icon)), 256);
  std::string cursor = fixture("quad.ico").str();
  cursor[2] = 2;
  EXPECT_EQ(pictureWidth(Bytes(cursor)), 16);
}

// Bytes that spell the path of an existing file, up to their first zero byte, are measured
// from that file. A folder is no file, and its path is no picture either.
TEST(PictureWidth, MeasuresTheFileThatTheBytesName) {
  test::TempDir folder;
  const Text name("\xC8\xCB\xC1\xB3.png");  // "人脸.png" in GBK
  const Text path = textFromNativePath(folder.str()) + Text("/") + name;
  test::writeFile(test::u8Path(nativePath(path)), pngOf(481, 3, grey));

  EXPECT_EQ(pictureWidth(path.toBytes()), 481);
  Bytes withTail = path.toBytes();
  withTail.append(std::string_view("\0garbage after the zero", 23));
  EXPECT_EQ(pictureWidth(withTail), 481);
  EXPECT_EQ(pictureWidth(textFromNativePath(folder.str()).toBytes()), 0);
  EXPECT_EQ(pictureWidth((path + Text(".missing")).toBytes()), 0);
}

}  // namespace
}  // namespace idr::test
