/*
 * Runs the platform file calls that take Text paths against real files in a temporary folder:
 * existence checks, whole and partial reads, atomic writes, folder creation, copying and renames
 * that do not replace. Fixtures are laid down with std::filesystem and plain streams through the
 * local readFile and writeFile helpers. That way, what the calls under test see and leave behind
 * is checked without relying on those same calls. Paths come from gbkPath, which joins the
 * folder's native path with a name, including the non-ASCII kChineseName. The symbolic-link and
 * pipe cases run only off Windows.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/file_operations.h"
#include "platform/native_path.h"
#include "temp_dir.h"
#include "utf8_text.h"

namespace idr::test {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable file yields empty bytes, because the iterator over a failed stream
// starts at its end.
Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::string(std::istreambuf_iterator<char>(in), {}));
}

void writeFile(const fs::path& path, const Bytes& data) {
  // Truncation keeps the tail of a longer old file from surviving a shorter write.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A 936 path for a file in `folder`; "身份证正面.jpg" in GBK.
Text gbkPath(const TempDir& folder, const Text& name) {
  // The separator is always "/", whatever the platform.
  return textFromNativePath(folder.str()) + Text("/") + name;
}
const Text kChineseName("\xC9\xED\xB7\xDD\xD6\xA4\xD5\xFD\xC3\xE6.jpg");

// Lists every entry of the folder, skipping "." and "..", so tests can prove that no temporary or
// stray file was left behind.
std::vector<fs::path> entries(const TempDir& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path());
  return names;
}

TEST(FileExists, TellsFilesFromFoldersAndNothing) {
  TempDir folder;
  writeFile(folder.path() / "plain.jpg", Bytes::fromView("x"));
  writeFile(folder.path() / "empty.jpg", Bytes());
  fs::create_directory(folder.path() / "folder.jpg");
  // The file is created through nativePath and u8Path, so its name on disk is the one the Text
  // path must reach.
  writeFile(test::u8Path(nativePath(gbkPath(folder, kChineseName))), Bytes::fromView("x"));

  struct Case {
    Text path;
    bool exists;
  };
  // An empty file still counts as existing. A folder does not, even one named like a picture, and
  // neither does the empty path.
  std::vector<Case> cases = {
      {gbkPath(folder, "plain.jpg"), true},
      {gbkPath(folder, "empty.jpg"), true},
      {gbkPath(folder, kChineseName), true},
      {gbkPath(folder, "folder.jpg"), false},
      {gbkPath(folder, "missing.jpg"), false},
      {textFromNativePath(folder.str()), false},
      {Text(), false},
  };
#ifndef _WIN32  // symbolic links need a privilege on Windows
  // link.jpg leads to an existing file and must count as one. dangling.jpg leads to gone.jpg,
  // which is never made, so it must not count.
  fs::create_symlink(folder.path() / "plain.jpg", folder.path() / "link.jpg");
  fs::create_symlink(folder.path() / "gone.jpg", folder.path() / "dangling.jpg");
  cases.push_back({gbkPath(folder, "link.jpg"), true});
  cases.push_back({gbkPath(folder, "dangling.jpg"), false});
#endif
  // On failure, the path is printed next to the mismatch.
  for (const Case& c : cases) EXPECT_EQ(fileExists(c.path), c.exists) << c.path.str();
}

TEST(ReadWholeFile, GivesEveryByteOrNothing) {
  TempDir folder;
  // The explicit length keeps all 21 bytes: 2 leading bytes, 2 zeros, 16 characters of text and a
  // final zero. Built from the literal alone, the string would stop at the first zero.
  const Bytes data(std::string("\xFF\xD8\0\0 with zero bytes\0", 21));
  writeFile(test::u8Path(nativePath(gbkPath(folder, kChineseName))), data);
  EXPECT_EQ(readWholeFile(gbkPath(folder, kChineseName)), data);
  EXPECT_TRUE(readWholeFile(gbkPath(folder, "missing.jpg")).empty());
  // Both a folder and the empty path read as empty, the same as a missing file.
  EXPECT_TRUE(readWholeFile(textFromNativePath(folder.str())).empty());
  EXPECT_TRUE(readWholeFile(Text()).empty());
  // readFileStart with a count of 3 must return exactly the first three bytes.
  EXPECT_EQ(readFileStart(gbkPath(folder, kChineseName), 3), Bytes(data.data(), 3));
}

// Only regular files are read: a pipe would block and a device might never end.
TEST(ReadWholeFile, RefusesPipesAndDevices) {
#ifdef _WIN32
  EXPECT_TRUE(readWholeFile("NUL").empty());
#else
  TempDir folder;
  // A named pipe with mode 0600. Opening it for reading would wait for a writer that never comes,
  // so an empty result shows it was refused without being read.
  ASSERT_EQ(::mkfifo((folder.path() / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(readWholeFile(gbkPath(folder, "pipe")).empty());
  EXPECT_TRUE(readWholeFile("/dev/zero").empty());
#endif
}

TEST(WriteFileAtomically, ReplacesTheFileAndKeepsItsPermissions) {
  TempDir folder;
  const fs::path target = folder.path() / "photo.png";
  writeFile(target, Bytes::fromView("old picture"));
#ifdef _WIN32
  // The hidden attribute, and the 0640 mode below, are what the atomic replacement must carry over
  // to the new file.
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
#else
  ::chmod(target.c_str(), 0640);
#endif

  // The replacement is given as a Text path but checked through std::filesystem.
  ASSERT_TRUE(writeFileAtomically(gbkPath(folder, "photo.png"), Bytes::fromView("new")));
  EXPECT_EQ(readFile(target), Bytes::fromView("new"));
#ifdef _WIN32
  EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
#else
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
  EXPECT_EQ(entries(folder), std::vector<fs::path>{target});  // no temporary file left over
}

TEST(WriteFileAtomically, CreatesNewFilesUnderTheirGbkName) {
  TempDir folder;
  ASSERT_TRUE(writeFileAtomically(gbkPath(folder, kChineseName), Bytes::fromView("data")));
  EXPECT_EQ(readFile(test::u8Path(nativePath(gbkPath(folder, kChineseName)))),
            Bytes::fromView("data"));
  EXPECT_EQ(entries(folder).size(), 1u);
}

TEST(WriteFileAtomically, FailsWithoutTouchingAnything) {
  TempDir folder;
  fs::create_directory(folder.path() / "sub");
  // The three calls fail for three reasons: a missing parent folder, a target that is a folder,
  // and an empty path.
  EXPECT_FALSE(writeFileAtomically(gbkPath(folder, "missing/photo.jpg"), Bytes::fromView("x")));
  EXPECT_FALSE(writeFileAtomically(gbkPath(folder, "sub"), Bytes::fromView("x")));
  EXPECT_FALSE(writeFileAtomically(Text(), Bytes::fromView("x")));
  EXPECT_TRUE(fs::is_directory(folder.path() / "sub"));
  EXPECT_TRUE(fs::is_empty(folder.path() / "sub"));
  // Only sub may remain, proving that no failed write left a temporary file behind.
  EXPECT_EQ(entries(folder), std::vector<fs::path>{folder.path() / "sub"});
}

TEST(WriteFileAtomically, SimultaneousWritersLeaveOneWholeVersion) {
  TempDir folder;
  const Text target = gbkPath(folder, "photo.jpg");
  // Sizes of 200000 and 300000 bytes make a torn or interleaved result different from both
  // versions.
  const Bytes a(std::string(200000, 'a')), b(std::string(300000, 'b'));
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    // Odd i writes a and even i writes b, so four threads race with each version and every write
    // must report success.
    writers.emplace_back([&, i] { EXPECT_TRUE(writeFileAtomically(target, i % 2 ? a : b)); });
  }
  for (auto& w : writers) w.join();
  const Bytes result = readWholeFile(target);
  EXPECT_TRUE(result == a || result == b);
  EXPECT_EQ(entries(folder).size(), 1u);
}

// Paths past the 260 characters of the old Windows limit (where the system needs its "\\?\"
// form) work for every file call, as any path does on Linux.
TEST(LongPaths, EveryFileCallWorksPastTheOldLimit) {
  TempDir folder;
  const Text part(std::string(90, 'p'));
  // Three 90-character parts and two separators make 272 characters. Adding the folder and "/"
  // passes 280 whenever the temporary folder's path is longer than 7 characters.
  const Text deep = gbkPath(folder, part + pathSeparatorText() + part + pathSeparatorText() + part);
  ASSERT_GT(deep.length(), 280);
  ASSERT_TRUE(createFolders(deep));
  EXPECT_TRUE(folderExists(deep));

  const Text photo = deep + pathSeparatorText() + "photo.jpg";
  const Text renamed = deep + pathSeparatorText() + "renamed.jpg";
  ASSERT_TRUE(writeFileAtomically(photo, Bytes::fromView("first")));
  ASSERT_TRUE(writeFileAtomically(photo, Bytes::fromView("second")));
  EXPECT_TRUE(fileExists(photo));
  EXPECT_EQ(readWholeFile(photo), Bytes::fromView("second"));
  ASSERT_TRUE(copyFileReplacing(photo, renamed));
  // The copy just made renamed.jpg, so the rename must report targetExists and leave both files as
  // they were.
  EXPECT_EQ(renameWithoutReplacing(photo, renamed), RenameOutcome::targetExists);
  EXPECT_EQ(readWholeFile(renamed), Bytes::fromView("second"));
  EXPECT_EQ(readWholeFile(photo), Bytes::fromView("second"));
}

}  // namespace
}  // namespace idr::test
