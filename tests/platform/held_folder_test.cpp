/*
 * Tests HeldFolder, which keeps a folder open and resolves single plain names inside it rather
 * than whole paths. A top folder is opened with open, and person() goes one level down with
 * openBelow. The tests then move the folder or replace it with a link, and check that reads,
 * writes, renames, removals and copies still reach the folder that was opened. They also check
 * that names with separators, dot-dot entries or links are refused, that existing files are
 * replaced only when asked, and what mode copies get. The last test checks advanceCounter, a
 * sequence number kept in a file.
 */
#include "platform/held_folder.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "person_tree.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace idr::test {
namespace {

class HeldFolderTest : public ::testing::Test {
 protected:
  // Puts the portrait under root/张三 and a same-named file in outside. Any later change to the
  // outside file would show that a call escaped the held folder.
  void SetUp() override {
    writeFile(root / u8Path("张三") / u8Path("人脸.jpg"), "portrait");
    writeFile(outside / u8Path("人脸.jpg"), "someone else's file");
  }
  std::optional<HeldFolder> person() {
    // The top folder must open first. openBelow then takes a single name beneath it.
    const std::optional<HeldFolder> top = HeldFolder::open(textPath(root));
    if (!top) return std::nullopt;
    return HeldFolder::openBelow(*top, gbk("张三"));
  }

  // dir is declared before root and outside, so it is built before their initializers call
  // dir.path().
  TempDir dir;
  // canonical resolves any link in the temporary folder's own path, because a way down that passes
  // through a link would not be held.
  fs::path root = fs::canonical(dir.path()) / u8Path("人员");
  fs::path outside = fs::canonical(dir.path()) / "elsewhere";
};

#ifndef _WIN32
// (On Windows a held folder cannot be renamed or removed at all; Wine has no links to test with.)

// A folder swapped for a link after it was opened: every call still reaches the folder that was
// opened (wherever it went), never the link's target.
TEST_F(HeldFolderTest, ASwapAfterOpeningLeadsNowhereElse) {
  std::optional<HeldFolder> held = person();
  ASSERT_TRUE(held);
  // The opened folder is moved away, and a link to outside takes its old name.
  fs::rename(root / u8Path("张三"), dir.path() / "moved");
  fs::create_directory_symlink(outside, root / u8Path("张三"));

  EXPECT_EQ(held->read(gbk("人脸.jpg"))->str(), "portrait");
  EXPECT_EQ(held->rename(gbk("人脸.jpg"), gbk("新.jpg")), RenameOutcome::renamed);
  EXPECT_TRUE(held->write(gbk("写.jpg"), Bytes(std::string("new")), HeldFolder::Existing::keep));
  EXPECT_TRUE(held->remove(gbk("写.jpg")));
  // The rename landed in the moved folder, and nothing appeared in or changed in outside.
  EXPECT_EQ(readFile(dir.path() / "moved" / u8Path("新.jpg")), "portrait");
  EXPECT_EQ(readFile(outside / u8Path("人脸.jpg")), "someone else's file");
  EXPECT_FALSE(fs::exists(outside / u8Path("新.jpg")));
  EXPECT_FALSE(fs::exists(outside / u8Path("写.jpg")));

  // Opened now, the way down meets the link: no folder is held.
  EXPECT_FALSE(person());
}

TEST_F(HeldFolderTest, OnlyPlainNamesAndNoLinksOnTheWayDown) {
  const std::optional<HeldFolder> top = HeldFolder::open(textPath(root));
  ASSERT_TRUE(top);
  fs::create_directory_symlink(outside, root / u8Path("链接"));
  // Each name is refused: one that is a link, names that climb with "..", a name with a separator,
  // and one that does not exist.
  for (const char* relative : {"链接", "..", "张三/..", "../elsewhere", "没有"})
    EXPECT_FALSE(HeldFolder::openBelow(*top, gbk(relative))) << relative;
  EXPECT_FALSE(HeldFolder::open(textPath(root / u8Path("链接"))));
  // A relative path is refused by open as well.
  EXPECT_FALSE(HeldFolder::open(gbk("relative/path")));

  const std::optional<HeldFolder> held = person();
  ASSERT_TRUE(held);
  fs::create_symlink(outside / u8Path("人脸.jpg"), root / u8Path("张三") / "link.jpg");
  // A link inside the held folder is reported as other, and reading it, hashing it or copying it
  // all fail.
  EXPECT_EQ(held->kindOf(gbk("link.jpg")), FileKind::other);
  EXPECT_FALSE(held->read(gbk("link.jpg")));
  EXPECT_FALSE(held->sha256(gbk("link.jpg")));
  EXPECT_FALSE(held->copyTo(gbk("link.jpg"), *top, gbk("copied.jpg"), HeldFolder::Existing::keep));
  // Names that climb out, are empty, are ".." or hold a separator are refused both for reading and
  // as rename targets.
  for (const char* name : {"../elsewhere/人脸.jpg", "..", "", "a/b"}) {
    EXPECT_FALSE(held->read(gbk(name))) << name;
    EXPECT_EQ(held->rename(gbk("人脸.jpg"), gbk(name)), RenameOutcome::failed) << name;
  }
  // Removing a link removes the link, not its target.
  EXPECT_TRUE(held->remove(gbk("link.jpg")));
  EXPECT_EQ(readFile(outside / u8Path("人脸.jpg")), "someone else's file");
}

#endif

TEST_F(HeldFolderTest, WritesAndRenamesNeverReplaceUnlessAsked) {
  const std::optional<HeldFolder> held = person();
  ASSERT_TRUE(held);
  writeFile(root / u8Path("张三") / "taken.jpg", "taken");
  // Each outcome is checked: an existing target gives targetExists and a missing source gives
  // sourceMissing. A write with keep fails and leaves taken.jpg as it was.
  EXPECT_EQ(held->rename(gbk("人脸.jpg"), gbk("taken.jpg")), RenameOutcome::targetExists);
  EXPECT_EQ(held->rename(gbk("none.jpg"), gbk("free.jpg")), RenameOutcome::sourceMissing);
  EXPECT_FALSE(held->write(gbk("taken.jpg"), Bytes(std::string("x")), HeldFolder::Existing::keep));
  EXPECT_EQ(readFile(root / u8Path("张三") / "taken.jpg"), "taken");
  EXPECT_TRUE(
      held->write(gbk("taken.jpg"), Bytes(std::string("x")), HeldFolder::Existing::replace));
  EXPECT_EQ(readFile(root / u8Path("张三") / "taken.jpg"), "x");
  EXPECT_EQ(readFile(root / u8Path("张三") / u8Path("人脸.jpg")), "portrait");
  // No temporary is left beside them.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root / u8Path("张三")))
    ++entries;
  // The two entries are taken.jpg and the portrait.
  EXPECT_EQ(entries, 2);
}

#ifndef _WIN32
// A copy gets the user's default permissions: never setuid, setgid or writable by others, whatever
// the portrait's mode or the umask.
TEST_F(HeldFolderTest, ACopyNeverTakesSpecialOrWorldWritableBits) {
  const std::optional<HeldFolder> held = person();
  const std::optional<HeldFolder> top = HeldFolder::open(textPath(root));
  ASSERT_TRUE(held && top);
  // 06777 sets setuid, setgid and every permission bit on the source file.
  ASSERT_EQ(::chmod((root / u8Path("张三") / u8Path("人脸.jpg")).c_str(), 06777), 0);
  for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
    // The previous mask is restored before the ASSERT below, so a failed copy cannot leave the
    // mask changed for later tests.
    const mode_t before = ::umask(mask);
    const bool copied =
        held->copyTo(gbk("人脸.jpg"), *top, gbk("copy.jpg"), HeldFolder::Existing::replace);
    ::umask(before);
    ASSERT_TRUE(copied);
    struct stat info {};
    ASSERT_EQ(::stat((root / "copy.jpg").c_str(), &info), 0);
    // Worked values: a mask of 022 gives 0644, 0 gives 0664 once the others-write bit is cleared,
    // and 077 gives 0600.
    EXPECT_EQ(info.st_mode & 07777, (0666 & ~mask) & ~mode_t{02}) << std::oct << mask;
    EXPECT_EQ(readFile(root / "copy.jpg"), "portrait");
  }
}

TEST(Counter, AdvancesPastWhatItHeldAndWhatIsAskedAndRefusesStrangeContent) {
  TempDir dir;
  const Text path = textPath(dir.path() / "sequence");
  // The results fit one more than the larger of the stored value and the requested one. Stored 2
  // with 40 requested gives 41, and stored 41 with 3 requested gives 42.
  EXPECT_EQ(advanceCounter(path, 0), 1u);
  EXPECT_EQ(advanceCounter(path, 0), 2u);
  EXPECT_EQ(advanceCounter(path, 40), 41u);
  EXPECT_EQ(advanceCounter(path, 3), 42u);
  EXPECT_EQ(readFile(dir.path() / "sequence"), "42\n");
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "sequence").c_str(), &info), 0);
  // The counter file is readable and writable by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  writeFile(dir.path() / "sequence", "12 or so");
  // Content other than a plain number is refused.
  EXPECT_FALSE(advanceCounter(path, 0));
  fs::remove(dir.path() / "sequence");
  // A link at the counter's path is refused, and the file it leads to is never created.
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "sequence");
  EXPECT_FALSE(advanceCounter(path, 0));
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}
#endif

}  // namespace
}  // namespace idr::test
