// The picture sent with an identity-card request: the original when the service takes it, else
// a JPEG made in memory with the same proportions.
#include "recognition/cloud/request_picture.h"

#include <string>

#include <gtest/gtest.h>

#include "picture_samples.h"
#include "text/encodings.h"

namespace idr::test {
namespace {

// Black and white stay clearly apart on either side of red 128, the threshold used below for dark,
// even after resampling and JPEG blur.
constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// Each channel varies with position so the pictures are not flat. The casts wrap, so x 40 gives
// red 280 mod 256 = 24, while blue stays 128.
Rgb gradient(int x, int y) {
  return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5), 128};
}

TEST(RequestPicture, PictureThatFitsIsPassedByteForByte) {
  // Each of these fits the form limit and the side limits. 15 x 4096 sits on the smallest short
  // side and the largest long side, since a side of 14 is refused and one of 4100 is made anew
  // below.
  const std::pair<const char*, Bytes> originals[] = {
      {"jpeg", jpegOf(640, 400, gradient)},
      {"progressive jpeg", jpegOf(400, 640, gradient, 80, true)},
      {"png", pngOf(300, 200, gradient)},
      {"bmp", test::bmpOf(120, 60, gradient)},
      {"smallest side", pngOf(15, 4096, gradient)},
  };
  for (const auto& [name, original] : originals) {
    const RequestPicture picture = requestPicture(original);
    ASSERT_TRUE(picture.verdict.ok()) << name << ": " << picture.verdict.reason.str();
    // A passed original must equal the input byte for byte, not merely decode to the same picture.
    EXPECT_EQ(picture.bytes, original) << name;
    EXPECT_FALSE(picture.reencoded) << name;
  }
  // Width and height are reported for a passed original too, not only for a picture made anew.
  const RequestPicture jpeg = requestPicture(originals[0].second);
  EXPECT_EQ(jpeg.width, 640);
  EXPECT_EQ(jpeg.height, 400);
}

// 1600 x 2400 as a bitmap is 11.5 MB, far over the form limit: it becomes a JPEG whose longest
// side is 2048, with the proportions of the original. A black square stays a square.
TEST(RequestPicture, LargePortraitPhotoShrinksWithoutStretching) {
  auto square = [](int x, int y) {
    return x >= 200 && x < 600 && y >= 1200 && y < 1600 ? kBlack : kWhite;
  };
  const Bytes original = test::bmpOf(1600, 2400, square);
  // This checks the premise: a bitmap that fitted would test pass-through instead of shrinking.
  ASSERT_GT(serviceFormSize({original.bytes(), original.size()}), kServiceFormBytes);
  const RequestPicture picture = requestPicture(original);
  ASSERT_TRUE(picture.verdict.ok()) << picture.verdict.reason.str();
  EXPECT_TRUE(picture.reencoded);
  EXPECT_LE(serviceFormSize({picture.bytes.bytes(), picture.bytes.size()}), kServiceFormBytes);
  // Decoding the result confirms it is a readable JPEG and gives its true size.
  const test::DecodedJpeg jpeg = readJpeg(picture.bytes);
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.height, 2048);
  EXPECT_EQ(jpeg.width, 1365);  // 1600 * 2048 / 2400, rounded
  EXPECT_EQ(picture.width, jpeg.width);
  EXPECT_EQ(picture.height, jpeg.height);

  // The square's extent along its middle row and column.
  auto dark = [&](int x, int y) { return jpeg.at(x, y).red < 128; };
  // The square spans x 200..599 and y 1200..1599 in the original. Its middle row 1400 and column
  // 400 scale by 2048/2400 to 1194 and 341 in integer arithmetic.
  const int midY = 1400 * 2048 / 2400, midX = 400 * 2048 / 2400;
  int left = -1, right = -1, top = -1, bottom = -1;
  // Records the first and last dark pixel along the row; left stays -1 if none is dark, and the
  // expectations below then fail.
  for (int x = 0; x < jpeg.width; ++x) {
    if (dark(x, midY)) {
      if (left < 0) left = x;
      right = x;
    }
  }
  for (int y = 0; y < jpeg.height; ++y) {
    if (dark(midX, y)) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  // Both extents near 400 * 2048 / 2400 = 341.3 show the square was scaled alike on both axes. The
  // tolerance of 2 allows for resampling and blurred JPEG edges.
  const int width = right - left + 1, height = bottom - top + 1;
  EXPECT_NEAR(width, 341, 2);
  EXPECT_NEAR(height, 341, 2);
  // 171 and 1024 are the square's corner (200, 1200) scaled the same way, so the square has not
  // moved either.
  EXPECT_NEAR(left, 171, 2);
  EXPECT_NEAR(top, 1024, 2);
}

TEST(RequestPicture, OtherFormatsAndLongSidesAreMadeAnew) {
  struct Case {
    const char* name;
    Bytes original;
    int width, height;
  };
  // GIF, PCX and icon files are accepted but re-encoded. 4100 x 100 has a side over 4096, so it
  // shrinks to 2048 x 50, since 100 * 2048 / 4100 = 49.95.
  const Case cases[] = {
      {"gif", test::gifWithScreen(40, 30), 40, 30},
      {"pcx", test::pcxOf(20, 16, 90), 20, 16},
      {"icon", test::iconOf(pngOf(32, 32, gradient)), 32, 32},
      {"longest side over 4096", pngOf(4100, 100, gradient), 2048, 50},
  };
  for (const Case& c : cases) {
    const RequestPicture picture = requestPicture(c.original);
    ASSERT_TRUE(picture.verdict.ok()) << c.name << ": " << picture.verdict.reason.str();
    EXPECT_TRUE(picture.reencoded) << c.name;
    const test::DecodedJpeg jpeg = readJpeg(picture.bytes);
    ASSERT_TRUE(jpeg.ok) << c.name;
    EXPECT_EQ(jpeg.width, c.width) << c.name;
    EXPECT_EQ(jpeg.height, c.height) << c.name;
  }
  // A 5000-pixel side is cut to 2048, and 3000 * 2048 / 5000 = 1228.8 rounds to 1229 rather than
  // truncating.
  const RequestPicture wide = requestPicture(jpegOf(5000, 3000, gradient, 70));
  ASSERT_TRUE(wide.verdict.ok()) << wide.verdict.reason.str();
  EXPECT_EQ(wide.width, 2048);
  EXPECT_EQ(wide.height, 1229);
}

// A phone stores a portrait photo sideways and says so in its EXIF block. Sent as it is, the
// block goes along; made anew, the pixels themselves are turned upright.
TEST(RequestPicture, NewPictureIsTurnedAsItsExifOrientationAsks) {
  constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
  // Halves at x 2100 and y 150 give each colour one quadrant, so every turn or mirror leaves a
  // different arrangement.
  auto quadrants = [&](int x, int y) {
    const bool left = x < 2100, top = y < 150;
    return top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
  };
  const Bytes stored = jpegOf(4200, 300, quadrants, 85);  // over 4096: made anew
  struct Case {
    int orientation;
    int width, height;
    Rgb topLeft, topRight, bottomLeft, bottomRight;
  };
  // 4200 x 300 scales to 2048 x 146, since 300 * 2048 / 4200 = 146.3; orientations 6 and 8 swap
  // the two sides. Under 6 the picture turns a quarter clockwise: the original bottom-left blue
  // lands top-left and the top-left red lands top-right. Orientation 2 mirrors and 3 turns half
  // way.
  for (const Case& c : {
           Case{1, 2048, 146, kRed, kGreen, kBlue, kWhite},
           Case{2, 2048, 146, kGreen, kRed, kWhite, kBlue},
           Case{3, 2048, 146, kWhite, kBlue, kGreen, kRed},
           Case{6, 146, 2048, kBlue, kRed, kWhite, kGreen},
           Case{8, 146, 2048, kGreen, kWhite, kRed, kBlue},
       }) {
    const RequestPicture picture = requestPicture(test::withExifOrientation(stored, c.orientation));
    ASSERT_TRUE(picture.verdict.ok()) << c.orientation;
    const test::DecodedJpeg jpeg = readJpeg(picture.bytes);
    ASSERT_TRUE(jpeg.ok);
    EXPECT_EQ(jpeg.width, c.width) << c.orientation;
    EXPECT_EQ(jpeg.height, c.height) << c.orientation;
    const int w = jpeg.width, h = jpeg.height;
    // Quarter points sit mid-quadrant, away from the edges that JPEG blurs, and a tolerance of 40
    // per channel absorbs its colour error.
    const std::pair<Rgb, Rgb> samples[] = {{jpeg.at(w / 4, h / 4), c.topLeft},
                                           {jpeg.at(3 * w / 4, h / 4), c.topRight},
                                           {jpeg.at(w / 4, 3 * h / 4), c.bottomLeft},
                                           {jpeg.at(3 * w / 4, 3 * h / 4), c.bottomRight}};
    for (const auto& [seen, expected] : samples) {
      EXPECT_NEAR(seen.red, expected.red, 40) << c.orientation;
      EXPECT_NEAR(seen.green, expected.green, 40) << c.orientation;
      EXPECT_NEAR(seen.blue, expected.blue, 40) << c.orientation;
    }
  }
  // 640 x 400 fits, so it goes byte for byte with the orientation block still inside.
  const Bytes fits = test::withExifOrientation(jpegOf(640, 400, gradient), 6);
  EXPECT_EQ(requestPicture(fits).bytes, fits);
}

TEST(RequestPicture, RefusalsSayWhy) {
  const Bytes photo = jpegOf(200, 100, gradient);
  struct Case {
    const char* name;
    Bytes original;
    PictureProblem problem;
  };
  // Every refusal carries a problem kind and a non-empty reason, and yields no bytes. A truncated
  // file whose start is recognisable counts as corrupt, not as an unknown format.
  const Case cases[] = {
      {"empty", Bytes(), PictureProblem::unknownFormat},
      {"text", Bytes::fromView("not a picture at all"), PictureProblem::unknownFormat},
      {"cut jpeg", Bytes::fromView(photo.view().substr(0, photo.size() / 2)),
       PictureProblem::corrupt},
      {"header only", Bytes::fromView(photo.view().substr(0, 200)), PictureProblem::corrupt},
      {"side under 15", pngOf(14, 300, gradient), PictureProblem::tooSmall},
      {"fitted side under 15", pngOf(4000, 14, gradient), PictureProblem::tooSmall},
  };
  for (const Case& c : cases) {
    const RequestPicture picture = requestPicture(c.original);
    EXPECT_EQ(picture.verdict.problem, c.problem) << c.name;
    EXPECT_FALSE(picture.verdict.reason.empty()) << c.name;
    EXPECT_TRUE(picture.bytes.empty()) << c.name;
  }
}

TEST(RequestPicture, FormSizeIsThatOfTheEncodedText) {
  std::string heavy;  // bytes whose Base64 is mostly "+" and "/"
  // The bytes 0xFB 0xFB 0xFF encode in Base64 to "+/v/". Percent-encoding turns each "+" and "/"
  // into three characters, so the form size is well above the raw Base64 length.
  for (int i = 0; i < 999; ++i) heavy += static_cast<char>(i % 3 == 2 ? 0xFF : 0xFB);
  // Lengths 0 to 5 cover every remainder modulo 3, and so no, one and two "=" pads. 998 and 999
  // are long inputs with and without padding.
  for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 998u, 999u}) {
    const Bytes data(heavy.substr(0, length));
    const Text encoded = urlEncode(base64Encode(data), Unreserved::keep, PercentBytes::utf8);
    EXPECT_EQ(serviceFormSize({data.bytes(), data.size()}), encoded.view().size()) << length;
  }
}

}  // namespace
}  // namespace idr::test
