#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "person_tree.h"
#include "temp_dir.h"
#include "workflow/captions.h"
#include "workflow/run_defaults.h"
#include "workflow/workflows.h"

namespace idr::test {
namespace {

// The picture list as the window fills it: every picture found goes in at the top. Counts the
// times the listing lets the window handle its events, and keeps what it says of unusable names.
struct ListedRows {
  std::vector<std::string> rows;
  int pumps = 0;
  std::string log;
  std::function<void()> onPump;

  ListingSink sink() {
    return {[this](const Text& path) { rows.insert(rows.begin(), utf8(path)); },
            [this] {
              ++pumps;
              if (onPump) onPump();
            },
            [this](const Text& shown) {
              log += utf8(shown + captions::logNotListedPrefix() + captions::reasonNameNotText()) +
                     "\r\n";
            }};
  }
};

void listPictureFolder(ListedRows& listed, const Text& folder, int suffixIndex = 0) {
  listPictures(folder, defaults::pictureSuffix(suffixIndex), listed.sink());
}

std::vector<std::string> rowsOf(const ListedRows& listed) {
  return listed.rows;
}

// The names of a folder's entries in the order the file system gives them.
std::vector<std::string> entriesInOrder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(u8String(entry.path().filename()));
  return names;
}

TEST(PictureListing, SubFolderPicturesComeFirstAndOnlyTheSelectedSuffixIsListed) {
  TempDir dir;
  const fs::path root = dir.path() / u8Path("照片");
  writeFile(root / "a.jpg", "a");
  writeFile(root / "x.png", "x");
  writeFile(root / "sub" / "b.jpg", "b");

  ListedRows controls;
  listPictureFolder(controls, textPath(root));
  const std::string r = u8String(root) + kSeparator;
  EXPECT_EQ(rowsOf(controls),
            (std::vector<std::string>{r + "sub" + kSeparator + "b.jpg", r + "a.jpg"}));
  EXPECT_EQ(controls.pumps, 2);  // once per folder visited

  // A second listing adds the same rows again on top; a trailing separator is not doubled.
  listPictureFolder(controls, textPath(root) + pathSeparatorText());
  const std::string sub = r + "sub" + kSeparator + "b.jpg";
  EXPECT_EQ(rowsOf(controls), (std::vector<std::string>{sub, r + "a.jpg", sub, r + "a.jpg"}));

  ListedRows png;
  listPictureFolder(png, textPath(root), 1);
  EXPECT_EQ(rowsOf(png), (std::vector<std::string>{r + "x.png"}));

  ListedRows none;
  listPictureFolder(none, textPath(root), -1);
  EXPECT_TRUE(rowsOf(none).empty());
}

TEST(PictureListing, RowsAreTheReverseOfTheWalkAndSkipDotFolders) {
  TempDir dir;
  const fs::path& root = dir.path();
  for (const char* name : {"p1.jpg", "p2.JPG", "p3.Jpg", "notes.txt"}) writeFile(root / name, "x");
  writeFile(root / u8Path("张三") / u8Path(kIdName), "id");
  writeFile(root / u8Path("张三") / u8Path(kPortraitName), "face");
  writeFile(root / ".cache" / "hidden.jpg", "x");
  writeFile(root / "album.jpg" / "inner.jpg", "x");  // a folder named like a picture is walked

  ListedRows controls;
  listPictureFolder(controls, textPath(root));

  // The walk: this folder's pictures in directory order, then each sub-folder in directory order.
  std::vector<std::string> walk;
  const std::string r = u8String(root) + kSeparator;
  for (const std::string& name : entriesInOrder(root)) {
    if (fs::is_regular_file(root / u8Path(name)) && name != "notes.txt") walk.push_back(r + name);
  }
  for (const std::string& name : entriesInOrder(root)) {
    if (!fs::is_directory(root / u8Path(name)) || name[0] == '.') continue;
    for (const std::string& inner : entriesInOrder(root / u8Path(name)))
      walk.push_back(r + name + kSeparator + inner);
  }
  std::reverse(walk.begin(), walk.end());
  EXPECT_EQ(rowsOf(controls), walk);
  EXPECT_EQ(controls.pumps, 3);  // root, 张三, album.jpg; .cache is not visited
}

TEST(PictureListing, CancelledOrMissingFolderListsNothing) {
  TempDir dir;
  ListedRows controls;
  listPictureFolder(controls, Text());
  listPictureFolder(controls, textPath(dir.path() / "missing"));
  EXPECT_TRUE(controls.rows.empty());

  RunObserver observer;
  Workflows workflows(observer);
  workflows.onOpenFolderChosen(Text(), defaults::pictureSuffix(0), controls.sink());
  EXPECT_TRUE(controls.rows.empty());
}

TEST(PictureListing, AStopRequestedDuringTheWalkEndsItAtTheNextFolder) {
  TempDir dir;
  writeFile(dir.path() / "a.jpg", "a");
  for (const char* sub : {"s1", "s2", "s3"}) writeFile(dir.path() / sub / "b.jpg", "b");
  RunObserver observer;
  Workflows workflows(observer);
  ListedRows controls;
  // The window's close arrives while the listing handles its events.
  controls.onPump = [&] {
    if (controls.pumps == 2) workflows.requestStopListing();
  };
  const Text jpg = defaults::pictureSuffix(0);
  workflows.onOpenFolderChosen(textPath(dir.path()), jpg, controls.sink());
  EXPECT_EQ(controls.pumps, 2);
  EXPECT_EQ(rowsOf(controls), (std::vector<std::string>{u8String(dir.path() / "a.jpg")}));

  // the next listing is not stopped
  workflows.onOpenFolderChosen(textPath(dir.path()), jpg, controls.sink());
  EXPECT_EQ(controls.rows.size(), 1u + 4u);
}

TEST(PictureListing, LinksAreFollowedOnlyInsideTheFolderAndEachFolderOnce) {
  TempDir dir;
  const fs::path root = dir.path() / "root";
  writeFile(root / "a.jpg", "a");
  writeFile(root / "sub" / "b.jpg", "b");
  writeFile(dir.path() / "elsewhere" / "c.jpg", "c");
  writeFile(dir.path() / "stranger.jpg", "s");
  fs::create_directory_symlink(root, root / "sub" / "loop");               // back up the walk
  fs::create_directory_symlink(root / "sub", root / "again");              // a second way in
  fs::create_directory_symlink(dir.path() / "elsewhere", root / "link");   // out of the folder
  fs::create_directory_symlink("/", root / "disk");                        // the whole disk
  fs::create_symlink(dir.path() / "stranger.jpg", root / "stranger.jpg");  // a picture outside

  ListedRows controls;
  listPictureFolder(controls, textPath(root));
  std::vector<std::string> rows = rowsOf(controls);
  const std::string r = root.string();
  ASSERT_EQ(rows.size(), 2u);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows[0], r + "/a.jpg");
  // sub is listed once, through whichever of its two names the walk met first.
  EXPECT_TRUE(rows[1] == r + "/sub/b.jpg" || rows[1] == r + "/again/b.jpg") << rows[1];
  EXPECT_LE(controls.pumps, 5);  // root, sub, and at most a look at each way back in
}

TEST(PictureListing, UpperCaseAndJpegSpellingsAreListed) {
  TempDir dir;
  for (const char* name : {"a.JPG", "b.jpeg", "c.JPEG", "d.jpe", "e.jpg.txt"})
    writeFile(dir.path() / name, "x");
  ListedRows controls;
  listPictureFolder(controls, textPath(dir.path()));
  std::vector<std::string> rows = rowsOf(controls);
  std::sort(rows.begin(), rows.end());
  const std::string d = u8String(dir.path()) + kSeparator;
  EXPECT_EQ(rows, (std::vector<std::string>{d + "a.JPG", d + "b.jpeg", d + "c.JPEG"}));
}

TEST(PictureListing, ANameThatIsNotUtf8IsLoggedNotListedUnderAnotherName) {
  TempDir dir;
  writeFile(dir.path() / "A\xFF" / kIdName, "x");  // would read as "A?" if converted with "?"
  writeFile(dir.path() / "A?" / kIdName, "y");
  writeFile(dir.path() / "p\xFE.jpg", "z");
  ListedRows controls;
  listPictureFolder(controls, textPath(dir.path()));
  EXPECT_EQ(rowsOf(controls), (std::vector<std::string>{dir.str() + "/A?/" + kIdName}));
  const std::string log = controls.log;
  EXPECT_NE(log.find(dir.str() + "/A\\xFF 未列出：名称含有无法识别的文字编码，无法处理\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(dir.str() + "/p\\xFE.jpg 未列出："), std::string::npos) << log;
}

TEST(PictureListing, AChosenFolderThatIsNotThereOrNoFolderListsNothingAndSaysWhy) {
  TempDir dir;
  writeFile(dir.path() / "file.jpg", "x");
  ListedRows controls;
  RunObserver observer;
  Workflows workflows(observer);
  const Text jpg = defaults::pictureSuffix(0);
  EXPECT_EQ(workflows.onOpenFolderChosen(textPath(dir.path() / "missing"), jpg, controls.sink()),
            FolderProblem::missing);
  EXPECT_EQ(workflows.onOpenFolderChosen(textPath(dir.path() / "file.jpg"), jpg, controls.sink()),
            FolderProblem::notAFolder);
  EXPECT_TRUE(controls.rows.empty());
  EXPECT_EQ(utf8(folderProblemText(FolderProblem::missing, gbk("/x"))), "文件夹不存在：/x");
  EXPECT_EQ(workflows.onOpenFolderChosen(textPath(dir.path()), jpg, controls.sink()),
            FolderProblem::none);
  EXPECT_EQ(controls.rows.size(), 1u);
}

}  // namespace
}  // namespace idr::test
