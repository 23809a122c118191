#include "workflow/journal_cleanup.h"

#include <ctime>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "person_tree.h"
#include "temp_dir.h"
#include "workflow/run_journal.h"

namespace idr::test {
namespace {

constexpr std::int64_t kDay = std::int64_t{24} * 60 * 60;

// Sets the entry's own modification time (a link's, not its target's) to `days` days ago.
void age(const fs::path& path, int days) {
  const std::time_t then = std::time(nullptr) - days * kDay;
  const timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class JournalCleanupTest : public ::testing::Test {
 protected:
  // A journal and its keep folder with one kept original, the journal `days` days old.
  fs::path writeRun(const std::string& name, int days) {
    writeFile(keptOf(name) / "1-人脸.jpg", "portrait of 张三");
    writeFile(journals / (name + ".journal"), "# idcard-renamer journal 1\n");
    age(journals / (name + ".journal"), days);
    return journals / (name + ".journal");
  }
  fs::path keptOf(const std::string& name) const { return journals / (name + ".kept"); }
  JournalCleanup cleanUp(int keepDays) {
    return removeExpiredJournals(textPath(data), keepDays, std::time(nullptr));
  }
  static bool there(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

  TempDir dir;
  fs::path data = dir.path() / "数据";
  fs::path journals = data / "journal";
};

TEST_F(JournalCleanupTest, JournalsOlderThanTheLimitGoWithTheirKeptOriginalsFreshOnesStay) {
  const fs::path old = writeRun("2026-09-01T10:00:00.000Z-1-0-run", 91);
  const fs::path oldUndo = writeRun("2026-09-02T10:00:00.000Z-1-0-undo", 120);
  const fs::path fresh = writeRun("2026-12-01T10:00:00.000Z-1-0-run", 89);
  // A fresh journal's originals stay however old their folder is: its undo needs them.
  age(keptOf("2026-12-01T10:00:00.000Z-1-0-run"), 400);

  const JournalCleanup removed = cleanUp(90);
  EXPECT_EQ(removed.journals, 2);
  EXPECT_EQ(removed.keepFolders, 2);
  EXPECT_FALSE(there(old));
  EXPECT_FALSE(there(keptOf("2026-09-01T10:00:00.000Z-1-0-run")));
  EXPECT_FALSE(there(oldUndo));
  EXPECT_FALSE(there(keptOf("2026-09-02T10:00:00.000Z-1-0-undo")));
  EXPECT_TRUE(there(fresh));
  EXPECT_EQ(readFile(keptOf("2026-12-01T10:00:00.000Z-1-0-run") / "1-人脸.jpg"),
            "portrait of 张三");
}

TEST_F(JournalCleanupTest, KeptOriginalsWithoutAJournalGoByTheirOwnAge) {
  writeFile(keptOf("a-run") / "1-x.jpg", "x");
  age(keptOf("a-run"), 100);
  writeFile(keptOf("b-run") / "1-y.jpg", "y");

  EXPECT_EQ(cleanUp(90).keepFolders, 1);
  EXPECT_FALSE(there(keptOf("a-run")));
  EXPECT_TRUE(there(keptOf("b-run")));
}

TEST_F(JournalCleanupTest, ZeroDaysKeepsEverything) {
  const fs::path old = writeRun("a-run", 5000);
  const JournalCleanup removed = cleanUp(0);
  EXPECT_EQ(removed.journals, 0);
  EXPECT_TRUE(there(old));
  EXPECT_TRUE(there(keptOf("a-run")));
}

TEST_F(JournalCleanupTest, LinksAndOtherNamesAreNeverFollowedOrRemoved) {
  const fs::path outside = dir.path() / "elsewhere";
  writeFile(outside / "a-run.journal", "someone else's file");
  writeFile(outside / "folder" / "precious.jpg", "precious");
  age(outside / "a-run.journal", 200);
  age(outside / "folder", 200);
  fs::create_directories(journals);
  // Old links under a journal's and a keep folder's names, and old files of other names.
  fs::create_symlink(outside / "a-run.journal", journals / "a-run.journal");
  fs::create_symlink(outside / "folder", journals / "b-run.kept");
  age(journals / "a-run.journal", 200);
  age(journals / "b-run.kept", 200);
  writeFile(journals / "notes.txt", "mine");
  writeFile(journals / "c-other.journal", "not a run");
  age(journals / "notes.txt", 200);
  age(journals / "c-other.journal", 200);

  const JournalCleanup removed = cleanUp(90);
  EXPECT_EQ(removed.journals, 0);
  EXPECT_EQ(removed.keepFolders, 0);
  for (const char* name : {"a-run.journal", "b-run.kept", "notes.txt", "c-other.journal"})
    EXPECT_TRUE(there(journals / name)) << name;
  EXPECT_EQ(readFile(outside / "a-run.journal"), "someone else's file");
  EXPECT_EQ(readFile(outside / "folder" / "precious.jpg"), "precious");
}

TEST_F(JournalCleanupTest, AJournalFolderThatIsALinkIsNotEntered) {
  const fs::path elsewhere = dir.path() / "elsewhere";
  writeFile(elsewhere / "a-run.journal", "someone else's file");
  writeFile(elsewhere / "a-run.kept" / "precious.jpg", "precious");
  age(elsewhere / "a-run.journal", 200);
  fs::create_directories(data);
  fs::create_symlink(elsewhere, journals);

  EXPECT_EQ(cleanUp(90).journals, 0);
  EXPECT_EQ(readFile(elsewhere / "a-run.journal"), "someone else's file");
  EXPECT_EQ(readFile(elsewhere / "a-run.kept" / "precious.jpg"), "precious");
}

TEST_F(JournalCleanupTest, NoJournalFolderIsNothingToDo) {
  EXPECT_EQ(cleanUp(90).journals, 0);
  EXPECT_FALSE(there(journals));
}

// A run's kept originals may be the only copy of a card photo: no clock alone decides when they
// go. A journal made while the clock was behind (its file dated as that clock said) stays while
// it is the newest; a journal goes once the one made after it is past keeping too; and a clock
// found behind the newest journal removes nothing at all.
TEST_F(JournalCleanupTest, CheckedJournalsGoByTheirOrderAndTheirOwnTimesNotByFileDates) {
  const std::int64_t now = std::time(nullptr);
  // A run's journal made at `time` by the clock of the day, with one kept original.
  auto signedRun = [&](std::int64_t time) {
    RunJournal journal(textPath(data), RunJournal::Kind::run, [time] { return time; });
    journal.setScope({gbk("/p"), {}, {}, {}});
    const Text kept = journal.keepPath(gbk("身份证正面.jpg"));
    writeFile(u8Path(utf8(kept)), "the only original");
    journal.finish(journal.begin({.action = JournalAction::write,
                                  .folder = gbk("/p/"),
                                  .path = gbk("/p/身份证正面.jpg"),
                                  .sha256 = std::string(64, 'a'),
                                  .kept = kept,
                                  .shaBefore = std::string(64, 'b')}));
    journal.close();
    const fs::path file = u8Path(utf8(journal.path()));
    age(file, static_cast<int>((now - time) / kDay));
    age(u8Path(utf8(kept)).parent_path(), static_cast<int>((now - time) / kDay));
    return std::pair{file, u8Path(utf8(kept))};
  };
  const auto behind = signedRun(now - 365 * kDay);
  EXPECT_EQ(cleanUp(90).journals, 0);
  EXPECT_EQ(readFile(behind.second), "the only original");

  const auto later = signedRun(now - 10 * kDay);
  EXPECT_EQ(cleanUp(90).journals, 0);
  EXPECT_TRUE(there(behind.first));
  EXPECT_EQ(readFile(behind.second), "the only original");

  // The clock now behind the newest journal: nothing goes, not even a journal long past keeping
  // by its file's date.
  const fs::path old = writeRun("2020-01-01T10:00:00.000Z-1-0-run", 2000);
  const JournalCleanup behindNow = removeExpiredJournals(textPath(data), 90, now - 30 * kDay);
  EXPECT_TRUE(behindNow.clockBehind);
  EXPECT_EQ(behindNow.journals + behindNow.keepFolders, 0);
  EXPECT_TRUE(there(old));

  // A hundred days on, the later run is past keeping too: the one before it goes, it stays.
  const JournalCleanup removed = removeExpiredJournals(textPath(data), 90, now + 100 * kDay);
  EXPECT_FALSE(removed.clockBehind);
  EXPECT_EQ(removed.journals, 2);  // with the journal that could not be checked, by its age
  EXPECT_FALSE(there(behind.first));
  EXPECT_FALSE(there(behind.second));
  EXPECT_TRUE(there(later.first));
  EXPECT_EQ(readFile(later.second), "the only original");
}

}  // namespace
}  // namespace idr::test
