// A picture file is read whole, and only when it can be a picture.
#include "picture/picture_file.h"

#include <gtest/gtest.h>

#include "picture_samples.h"
#include "platform/native_path.h"
#include "temp_dir.h"

namespace idr::test {
namespace {

Rgb gradient(int x, int y) {
  return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5), 128};
}

TEST(PictureFile, ReadsOnlyWhatCanBeAPicture) {
  test::TempDir folder;
  const Bytes photo = jpegOf(64, 48, gradient);
  test::writeFile(folder.path() / "photo.jpg", photo);
  test::writeFile(folder.path() / "empty.jpg", Bytes());
  auto path = [&](const char* name) { return textFromNativePath((folder.path() / name).string()); };

  const PictureFile read = readPictureFile(path("photo.jpg"));
  EXPECT_TRUE(read.verdict.ok());
  EXPECT_EQ(read.bytes, photo);
  for (const char* name : {"missing.jpg", ""}) {
    const PictureFile refused = readPictureFile(name[0] ? path(name) : Text());
    EXPECT_EQ(refused.verdict.problem, PictureProblem::cannotRead) << name;
  }
  // An empty file is told apart from one that is not there.
  EXPECT_EQ(readPictureFile(path("empty.jpg")).verdict.problem, PictureProblem::emptyFile);
  EXPECT_EQ(readPictureFile(textFromNativePath(folder.str())).verdict.problem,
            PictureProblem::cannotRead);
}

}  // namespace
}  // namespace idr::test
