#include "platform/file_operations.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "person_tree.h"
#include "temp_dir.h"

namespace idr::test {
namespace {

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t permissionsOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(CopyFileReplacing, ReplacesTheCopyWholeWithTheSourcesPermissionsAndNoLeftovers) {
  TempDir dir;
  const fs::path source = dir.path() / "人脸.jpg";
  const fs::path sur = dir.path() / "sur";
  const fs::path copy = sur / "张三.jpg";
  writeFile(source, std::string(3 << 20, 'p'));  // more than one buffer's worth
  writeFile(copy, "old copy");
  ::chmod(source.c_str(), 0640);

  EXPECT_TRUE(copyFileReplacing(textPath(source), textPath(copy)));
  EXPECT_EQ(readFile(copy), readFile(source));
  EXPECT_EQ(permissionsOf(copy), 0640u);
  EXPECT_EQ(namesIn(sur), std::vector<std::string>{"张三.jpg"});
}

TEST(CopyFileReplacing, FailsWithoutTouchingTheDestinationOrLeavingTemporaries) {
  TempDir dir;
  const fs::path source = dir.path() / "a.jpg";
  writeFile(source, "a");
  const fs::path taken = dir.path() / "folder.jpg";  // a folder where the copy would go
  fs::create_directories(taken / "inside");
  const fs::path pipe = dir.path() / "pipe.jpg";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  EXPECT_FALSE(copyFileReplacing(textPath(source), textPath(taken)));
  EXPECT_TRUE(fs::is_directory(taken / "inside"));
  EXPECT_FALSE(copyFileReplacing(textPath(dir.path() / "missing.jpg"), textPath(dir.path() / "b")));
  EXPECT_FALSE(copyFileReplacing(textPath(pipe), textPath(dir.path() / "c")));  // no hang
  EXPECT_FALSE(copyFileReplacing(textPath(source), textPath(dir.path() / "no" / "d")));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.jpg", "folder.jpg", "pipe.jpg"}));
}

}  // namespace
}  // namespace idr::test
