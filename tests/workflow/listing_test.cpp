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

TEST(PictureListing, TheWalkGoesInNaturalNameOrderAndSkipsDotFolders) {
  TempDir dir;
  const fs::path& root = dir.path();
  for (const char* name : {"p10.jpg", "p2.JPG", "p1.Jpg", "notes.txt"}) writeFile(root / name, "x");
  for (const char* person : {"person10", "person2", "person1"}) {
    writeFile(root / person / u8Path(kIdName), "id");
    writeFile(root / person / u8Path(kPortraitName), "face");
  }
  writeFile(root / ".cache" / "hidden.jpg", "x");
  writeFile(root / "album.jpg" / "inner.jpg", "x");  // a folder named like a picture is walked

  // This folder's pictures, then each sub-folder, all in natural name order; the window puts
  // each one found on top of its list.
  const std::string r = u8String(root) + kSeparator;
  std::vector<std::string> walk = {r + "p1.Jpg", r + "p2.JPG", r + "p10.jpg",
                                   r + "album.jpg" + kSeparator + "inner.jpg"};
  for (const char* person : {"person1", "person2", "person10"}) {
    walk.push_back(r + person + kSeparator + kPortraitName);
    walk.push_back(r + person + kSeparator + kIdName);
  }
  std::vector<std::string> found;
  for (const Text& row : listedRows(textPath(root), defaults::pictureSuffix(0)))
    found.push_back(utf8(row));
  EXPECT_EQ(found, walk);

  ListedRows controls;
  listPictureFolder(controls, textPath(root));
  std::reverse(walk.begin(), walk.end());
  EXPECT_EQ(rowsOf(controls), walk);
  EXPECT_EQ(controls.pumps, 5);  // root, album.jpg and the three persons; .cache is not visited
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
