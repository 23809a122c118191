#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture/picture.h"
#include "picture_samples.h"

namespace idr::test {
namespace {

Rgb noise(int x, int y) {
  const auto v = static_cast<std::uint8_t>((x * 37 + y * 91) ^ (x * y));
  return {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2)};
}

Bytes cutBy(const Bytes& file, std::size_t count) {
  return Bytes::fromView(file.view().substr(0, file.size() - count));
}

Bytes joined(const Bytes& a, std::string_view b) {
  Bytes all = a;
  all.append(b);
  return all;
}

// A JPEG whose EXIF block carries a whole thumbnail, end marker included, before the main
// picture's frame: the thumbnail's end must not stand for the main picture's.
Bytes withThumbnail(const Bytes& jpeg, const Bytes& thumbnail) {
  const std::string exif = std::string("Exif\0\0", 6) + thumbnail.str();
  const std::size_t length = exif.size() + 2;
  std::string segment = "\xFF\xE1";
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xFF);
  segment += exif;
  std::string all = jpeg.str();
  all.insert(2, segment);
  return Bytes(all);
}

TEST(PictureIsWhole, MarkersDecideForJpegAndPngAndDecodingForTheRest) {
  const Bytes jpeg = jpegOf(64, 48, noise);
  const Bytes png = pngOf(64, 48, noise);
  const Bytes thumbnail = jpegOf(8, 8, noise);
  struct Case {
    const char* what;
    Bytes file;
    PictureProblem expected;
  };
  const std::vector<Case> cases = {
      {"whole JPEG", jpeg, PictureProblem::none},
      {"JPEG with a camera's trailer", joined(jpeg, "trailer bytes"), PictureProblem::none},
      {"progressive JPEG", jpegOf(64, 48, noise, 80, true), PictureProblem::none},
      {"JPEG without its end marker", cutBy(jpeg, 2), PictureProblem::corrupt},
      {"JPEG cut in its scan", cutBy(jpeg, jpeg.size() / 3), PictureProblem::corrupt},
      {"JPEG with a thumbnail, whole", withThumbnail(jpeg, thumbnail), PictureProblem::none},
      {"JPEG with a thumbnail, cut", cutBy(withThumbnail(jpeg, thumbnail), 40),
       PictureProblem::corrupt},
      {"JPEG header alone", Bytes::fromView(jpeg.view().substr(0, 300)), PictureProblem::corrupt},
      {"whole PNG", png, PictureProblem::none},
      {"PNG without its closing chunk", cutBy(png, 12), PictureProblem::corrupt},
      {"PNG cut in its data", cutBy(png, png.size() / 2), PictureProblem::corrupt},
      {"whole GIF", gifWithScreen(4, 4), PictureProblem::none},
      {"GIF cut short", cutBy(gifWithScreen(4, 4), 6), PictureProblem::corrupt},
      {"a key file", Bytes::fromView("-----BEGIN PRIVATE KEY-----\n"),
       PictureProblem::unknownFormat},
      {"JPEG start and text", Bytes::fromView("\xFF\xD8\xFF\xE0 not really"),
       PictureProblem::corrupt},
  };
  for (const Case& c : cases) EXPECT_EQ(checkPictureIsWhole(c.file).problem, c.expected) << c.what;
}

}  // namespace
}  // namespace idr::test
