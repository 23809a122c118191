// Pictures built to exhaust memory or time: each is refused before it is decoded (or by the
// decoder's own memory bound), with a reason, and the file on disk stays as it was. The checks
// run in a child process whose address space is limited to 1 GiB, so a bomb that got through
// would end the child instead of the machine's memory.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bounded_child.h"
#include "picture/picture.h"
#include "picture/picture_file.h"
#include "picture_samples.h"
#include "platform/native_path.h"
#include "recognition/cloud/request_picture.h"
#include "temp_dir.h"

namespace idr::test {
namespace {

namespace fs = std::filesystem;

Rgb grey(int, int) {
  return {128, 128, 128};
}

struct Bomb {
  std::string name;
  Bytes bytes;
  PictureProblem problem;
};

std::vector<Bomb> bombs() {
  const Bytes smallPng = test::pngOf(16, 16, grey);
  std::vector<Bomb> list{
      {"progressive JPEG claiming 30000 x 30000",
       test::withJpegFrameSize(test::jpegOf(64, 64, grey, 75, true), 30000, 30000),
       PictureProblem::tooManyPixels},
      // Under the pixel limit, but a progressive picture keeps all its coefficients.
      {"progressive JPEG claiming 10000 x 9000",
       test::withJpegFrameSize(test::jpegOf(64, 64, grey, 75, true), 10000, 9000),
       PictureProblem::tooMuchMemory},
      {"baseline JPEG claiming 10000 x 9000",
       test::withJpegFrameSize(test::jpegOf(64, 64, grey, 75), 10000, 9000),
       PictureProblem::corrupt},
      {"GIF with a 65535 x 65535 screen", test::gifWithScreen(65535, 65535),
       PictureProblem::tooManyPixels},
      {"PNG claiming 20000 x 20000", test::withPngSize(smallPng, 20000, 20000),
       PictureProblem::tooManyPixels},
      {"PNG claiming 2^31 x 1", test::withPngSize(smallPng, 0x80000000u, 1),
       PictureProblem::corrupt},
      {"BMP claiming 30000 x 30000", test::bmpHeaderClaiming(30000, 30000),
       PictureProblem::tooManyPixels},
      {"PCX claiming 65536 x 65536", test::pcxOf(65536, 65536, 0, false),
       PictureProblem::tooManyPixels},
      {"icon whose PNG claims 20000 x 20000",
       test::iconOf(test::withPngSize(smallPng, 20000, 20000)), PictureProblem::tooManyPixels},
  };
  return list;
}

TEST(PictureBombs, AreRefusedWithAReasonInBoundedMemory) {
  const std::vector<Bomb> list = bombs();
  EXPECT_EQ(list[0].bytes.size() < 2048, true) << list[0].bytes.size();
  EXPECT_EQ(list[3].bytes.size(), 35u);
  test::TempDir folder;

  const std::string report = inBoundedChild(
      [&] {
        std::string lines;
        for (std::size_t i = 0; i < list.size(); ++i) {
          const RequestPicture picture = requestPicture(list[i].bytes);
          // The same file through the downscale of the whole file, asked to write in place.
          const fs::path file = folder.path() / ("bomb" + std::to_string(i));
          test::writeFile(file, list[i].bytes);
          const Text path = textFromNativePath(file.string());
          const bool written = downscalePicture(path, path);
          const bool untouched = test::readFile(file) == list[i].bytes;
          lines += std::to_string(static_cast<int>(picture.verdict.problem)) + " " +
                   std::to_string(picture.bytes.size()) + " " + (written ? "written" : "refused") +
                   " " + (untouched ? "untouched" : "changed") + " " +
                   picture.verdict.reason.str() + "\n";
        }
        return lines;
      },
      "the child died: a bomb got through");

  std::size_t at = 0;
  for (const Bomb& bomb : list) {
    const std::size_t end = report.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "no report for " << bomb.name;
    const std::string line = report.substr(at, end - at);
    at = end + 1;
    const std::string expected =
        std::to_string(static_cast<int>(bomb.problem)) + " 0 refused untouched ";
    EXPECT_TRUE(line.starts_with(expected)) << bomb.name << ": " << line;
    EXPECT_GT(line.size(), expected.size()) << bomb.name << ": no reason given";
  }
}

// 200 MB of nothing (a sparse file): refused by its size before it is read.
TEST(PictureBombs, HugeFileIsRefusedBeforeReading) {
  test::TempDir folder;
  const fs::path file = folder.path() / "huge.png";
  test::writeFile(file, test::pngOf(16, 16, grey));
  fs::resize_file(file, std::uintmax_t{200} << 20);
  const Text path = textFromNativePath(file.string());

  const std::string report = inBoundedChild(
      [&] {
        const PictureFile read = readPictureFile(path);
        const bool written = downscalePicture(path, path);
        return std::to_string(static_cast<int>(read.verdict.problem)) + " " +
               std::to_string(read.bytes.size()) + " " + (written ? "written" : "refused");
      },
      "the child died: a bomb got through");
  EXPECT_EQ(report, std::to_string(static_cast<int>(PictureProblem::fileTooLarge)) + " 0 refused");
  EXPECT_EQ(fs::file_size(file), std::uintmax_t{200} << 20);
}

}  // namespace
}  // namespace idr::test
