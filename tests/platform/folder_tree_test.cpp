/*
 * Checks folder creation with owner-only modes, recursive removal that does not follow links,
 * modification times of links themselves, and turning core dumps off. Modes are read with lstat
 * through modeOf. UsualUmask fixes the umask at 022 for one test and restores it when that test
 * ends. The core-dump check runs in a child process, so its changed limits do not reach the rest
 * of the test run.
 */
#include "platform/folder_tree.h"

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "person_tree.h"
#include "platform/core_dumps.h"
#include "temp_dir.h"

namespace idr::test {
namespace {

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  // lstat reports a link's own mode rather than its target's. On failure, the zero-filled stat
  // gives a mode of 0 and the path is printed.
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The usual umask, which lets everyone list a folder made with mkdir's default mode.
class UsualUmask {
 public:
  // Saves the previous mask when constructed and puts it back in the destructor, so any exit from
  // the test restores it.
  UsualUmask() : previous_(::umask(022)) {}
  ~UsualUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(CreatePrivateFolders, EveryFolderItMakesIsTheOwnersAloneAndExistingOnesKeepTheirMode) {
  UsualUmask umask;
  TempDir dir;
  const fs::path existing = dir.path() / "办公室";
  fs::create_directory(existing);
  ::chmod(existing.c_str(), 0755);
  const fs::path sur = existing / "新" / "sur";

  ASSERT_TRUE(createPrivateFolders(textPath(sur)));
  EXPECT_EQ(modeOf(existing / "新"), 0700u);
  EXPECT_EQ(modeOf(sur), 0700u);
  EXPECT_EQ(modeOf(existing), 0755u);
  // Calling again when every folder exists must still succeed.
  EXPECT_TRUE(createPrivateFolders(textPath(sur)));  // there already: fine

  writeFile(dir.path() / "file", "x");
  // A regular file already standing at the path makes the call fail.
  EXPECT_FALSE(createPrivateFolders(textPath(dir.path() / "file")));
}

TEST(RemoveFolderTree, RemovesEverythingInsideButNothingALinkLeadsTo) {
  TempDir dir;
  const fs::path outside = dir.path() / "outside";
  writeFile(outside / "身份证.jpg", "card");
  const fs::path kept = dir.path() / "x-run.kept";
  writeFile(kept / "1-人脸.jpg", "portrait");
  writeFile(kept / "deeper" / "more" / "2-a.jpg", "a");
  // One link leads to a folder outside the tree and another, deeper down, to a file outside it.
  // Removal must delete the links without descending into or deleting what they lead to.
  fs::create_symlink(outside, kept / "folder-link");
  fs::create_symlink(outside / "身份证.jpg", kept / "deeper" / "file-link");

  EXPECT_TRUE(removeFolderTree(textPath(kept)));
  // symlink_status does not follow links, so even a leftover dangling link would count as existing
  // here.
  EXPECT_FALSE(fs::exists(fs::symlink_status(kept)));
  EXPECT_EQ(readFile(outside / "身份证.jpg"), "card");
}

TEST(RemoveFolderTree, APathThatIsALinkOrNoFolderIsLeftAlone) {
  TempDir dir;
  const fs::path target = dir.path() / "target";
  writeFile(target / "a.jpg", "a");
  const fs::path link = dir.path() / "x-run.kept";
  fs::create_symlink(target, link);

  // A link to a folder is refused and left standing, as are a regular file and a missing path.
  EXPECT_FALSE(removeFolderTree(textPath(link)));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(target / "a.jpg"), "a");
  EXPECT_FALSE(removeFolderTree(textPath(target / "a.jpg")));
  EXPECT_EQ(readFile(target / "a.jpg"), "a");
  EXPECT_FALSE(removeFolderTree(textPath(dir.path() / "missing")));
}

TEST(EntryModifiedSeconds, IsTheLinksOwnTimeNotItsTargets) {
  TempDir dir;
  const fs::path target = dir.path() / "target";
  writeFile(target, "t");
  const fs::path link = dir.path() / "link";
  fs::create_symlink(target, link);
  // Both the access and modification times are set to 1000000000 seconds. AT_SYMLINK_NOFOLLOW
  // applies them to the link rather than to its target.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);

  EXPECT_EQ(entryModifiedSeconds(textPath(link)), 1000000000);
  // value_or(0) turns a missing result into a failed comparison instead of an exception.
  EXPECT_GT(entryModifiedSeconds(textPath(target)).value_or(0), 1000000000);
  EXPECT_FALSE(entryModifiedSeconds(textPath(dir.path() / "missing")).has_value());
}

// In a child process, which keeps the changed settings to itself.
TEST(DisableCoreDumps, LeavesNoCoreLimitAndAProcessThatCannotBeDumped) {
  // The child exits with 0 only if disableCoreDumps reported success and the soft and hard core
  // limits are both 0 and the process is marked not dumpable.
  EXPECT_EXIT(
      {
        const bool done = disableCoreDumps();
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        std::exit(done && limit.rlim_cur == 0 && limit.rlim_max == 0 && dumpable == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace idr::test
