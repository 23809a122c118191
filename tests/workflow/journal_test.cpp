/*
 * Tests the run journal end to end: RunJournal records each change as begun, then finished or
 * abandoned, readJournal reads a journal back with a problem code, and journalToUndo and
 * listJournals pick the runs a user may undo. The JournalLines fixture gives each test its own
 * data folder with the scope already set, and change() makes one finished rename. The tests cover
 * when the file appears, how each field reads back, how damage to single lines is contained, which
 * journals are believed, and which journal counts as the last run.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "person_tree.h"
#include "temp_dir.h"
#include "workflow/run_history.h"
#include "workflow/run_journal.h"

namespace idr::test {
namespace {

// A journal of three changes, each begun and finished, under a data folder of its own.
class JournalLines : public ::testing::Test {
 protected:
  void SetUp() override {
    data = textPath(dir.path() / "data");
    // The scope is set before any change, so it is what the header records once the first change
    // creates the file.
    journal.setScope({gbk("/p"), gbk("/sur"), {}, {}});
  }

  int change(const std::string& newName) {
    const int id = journal.begin({.action = JournalAction::rename,
                                  .folder = folder,
                                  .oldName = gbk("人脸.jpg"),
                                  .newName = gbk(newName),
                                  .sha256 = std::string(64, 'a')});
    // A zero id means the change could not be begun, so only a real id is finished; callers check
    // the id to tell.
    if (id != 0) journal.finish(id);
    return id;
  }

  std::vector<std::string> names(const JournalRead& read) const {
    std::vector<std::string> out;
    for (const JournalEntry& e : read.contents.entries) out.push_back(utf8(e.newName));
    return out;
  }

  TempDir dir;
  Text data;
  // Built from the same folder that SetUp stores in data, so readJournal and journalToUndo look
  // where this journal writes.
  RunJournal journal{textPath(dir.path() / "data"), RunJournal::Kind::run};
  // A folder name may hold tabs, line ends and "%", and any script.
  const Text folder = gbk("/p/a\tb\nc%41 王䶮😀/");
};

TEST_F(JournalLines, NoFileUntilTheFirstChangeThenEveryFieldReadsBack) {
  ASSERT_TRUE(journal.ready());
  EXPECT_FALSE(journal.used());
  EXPECT_FALSE(fs::exists(utf8(journal.path())));
  // No file yet means there is no run to undo.
  EXPECT_TRUE(journalToUndo(data).empty());

  ASSERT_NE(change("1-王䶮.jpg"), 0);
  const int open = journal.begin({.action = JournalAction::write,
                                  .folder = folder,
                                  .path = gbk("/sur/1-王䶮.jpg"),
                                  .sha256 = std::string(64, 'b'),
                                  .kept = gbk("/kept/1"),
                                  .shaBefore = std::string(64, 'c')});
  const int abandoned = change("2.jpg");
  journal.abandon(abandoned);
  // The journal is offered for undo as soon as it holds a change, before it is closed.
  EXPECT_EQ(journalToUndo(data), journal.path());

  JournalRead read = readJournal(journal.path(), data);
  ASSERT_EQ(read.problem, JournalProblem::none);
  EXPECT_EQ(read.contents.version, 3);
  EXPECT_EQ(read.contents.scope.root, gbk("/p"));
  EXPECT_EQ(read.contents.scope.copyFolder, gbk("/sur"));
  ASSERT_EQ(read.contents.scope.keepFolders.size(), 1u);
  EXPECT_TRUE(read.contents.scope.keepFolders[0].endsWith(".kept"));
  // Still open, so the journal is not complete until close() below.
  EXPECT_FALSE(read.contents.complete);
  ASSERT_EQ(read.contents.entries.size(), 3u);
  const JournalEntry& rename = read.contents.entries[0];
  EXPECT_EQ(rename.folder, folder);
  EXPECT_EQ(rename.newName, gbk("1-王䶮.jpg"));
  EXPECT_EQ(rename.state, JournalEntry::State::done);
  // Twenty characters is a UTC time to the second, the shape the damaged line below also carries.
  EXPECT_EQ(rename.time.size(), 20u);
  const JournalEntry& write = read.contents.entries[1];
  EXPECT_EQ(write.id, open);
  EXPECT_EQ(write.state, JournalEntry::State::open);  // begun, never finished
  EXPECT_EQ(write.kept, gbk("/kept/1"));
  EXPECT_EQ(write.shaBefore, std::string(64, 'c'));
  EXPECT_EQ(read.contents.entries[2].state, JournalEntry::State::abandoned);

  journal.close();
  read = readJournal(journal.path(), data);
  EXPECT_TRUE(read.contents.complete);
  EXPECT_TRUE(read.contents.damagedLines.empty());
}

TEST_F(JournalLines, ADamagedLineCostsThatLineAlone) {
  ASSERT_NE(change("1.jpg"), 0);
  const fs::path file = u8Path(utf8(journal.path()));
  // A write cut short on a full disk, then the next change appended after it.
  writeFile(file, readFile(file) + "B\t2\t2026-12-12T16:00:01Z\trename\t/p/");
  ASSERT_NE(change("3.jpg"), 0);
  ASSERT_NE(change("4.jpg"), 0);
  JournalRead read = readJournal(journal.path(), data);
  ASSERT_EQ(read.problem, JournalProblem::none);
  EXPECT_EQ(names(read), (std::vector<std::string>{"1.jpg", "4.jpg"}));
  EXPECT_EQ(read.contents.damagedLines, (std::vector<int>{5}));

  struct Damage {
    const char* what;
    std::string (*apply)(const std::string&);
    std::vector<std::string> names;
    std::vector<int> damaged;
  };
  // Each case starts from the same bytes, so the line numbers stay comparable across cases.
  const Damage damages[] = {
      {"CR LF line ends",
       [](const std::string& s) {
         std::string out;
         for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return out;
       },
       {"1.jpg", "4.jpg"},
       {5}},
      {"one byte changed in the last change's name",
       [](const std::string& s) {
         std::string out = s;
         out[out.rfind("4.jpg")] = '5';
         return out;
       },
       {"1.jpg"},
       {5, 7}},
      {"the last line cut short by a kill",
       [](const std::string& s) { return s.substr(0, s.size() - 80); },
       {"1.jpg"},
       {5, 7}},
  };
  const std::string whole = readFile(file);
  for (const Damage& damage : damages) {
    writeFile(file, damage.apply(whole));
    read = readJournal(journal.path(), data);
    ASSERT_EQ(read.problem, JournalProblem::none) << damage.what;
    EXPECT_EQ(names(read), damage.names) << damage.what;
    EXPECT_EQ(read.contents.damagedLines, damage.damaged) << damage.what;
  }
}

TEST_F(JournalLines, OnlyThisUsersProgramWritesAJournalThatIsBelieved) {
  ASSERT_NE(change("1.jpg"), 0);
  const std::string written = readFile(u8Path(utf8(journal.path())));

  // Another user's key (or none): the same bytes are not believed.
  TempDir other;
  const Text otherData = textPath(other.path());
  // Making a journal there gives the other data folder a key of its own, so the refusal below
  // comes from the wrong key, not from a missing one.
  RunJournal theirs(otherData, RunJournal::Kind::run);
  ASSERT_TRUE(theirs.ready());
  writeFile(other.path() / "copied.journal", written);
  EXPECT_EQ(readJournal(textPath(other.path() / "copied.journal"), otherData).problem,
            JournalProblem::notAuthentic);
  TempDir empty;
  // An empty data folder has no key at all, which is reported apart from a wrong one.
  EXPECT_EQ(readJournal(journal.path(), textPath(empty.path())).problem, JournalProblem::noKey);

  // A header changed by hand, a journal of the first format outside the journal folder, text.
  std::string forged = written;
  // Only the root in the header changes, yet the check over the header catches it.
  forged.replace(forged.find("\t/p\t"), 4, "\t/\t");
  writeFile(dir.path() / "forged.journal", forged);
  EXPECT_EQ(readJournal(textPath(dir.path() / "forged.journal"), data).problem,
            JournalProblem::notAuthentic);
  writeFile(dir.path() / "old.journal",
            "# idcard-renamer journal 1\n2026-12-12T16:00:00Z\tremove\t/p/\t\t\t/etc/x\t" +
                std::string(64, 'a') + "\t\n");
  // The first format carries no check: refused unless asked for, and then believed only in the
  // user's own journal folder.
  EXPECT_EQ(readJournal(textPath(dir.path() / "old.journal"), data).problem,
            JournalProblem::firstFormat);
  // Even when the first format is asked for, a file outside the user's journal folder is not
  // believed.
  EXPECT_EQ(
      readJournal(textPath(dir.path() / "old.journal"), data, FirstFormatJournals::read).problem,
      JournalProblem::notAuthentic);
  writeFile(dir.path() / "text", "hello\n");
  EXPECT_EQ(readJournal(textPath(dir.path() / "text"), data).problem, JournalProblem::notAJournal);
  EXPECT_EQ(readJournal(textPath(dir.path() / "none"), data).problem, JournalProblem::missing);
}

TEST_F(JournalLines, TheLastRunIsTheNewestJournalWithAChange) {
  ASSERT_NE(change("1.jpg"), 0);
  journal.close();
  // Later journals that hold no change: a run that failed at once, a header alone.
  RunJournal failed(data, RunJournal::Kind::run);
  ASSERT_TRUE(failed.ready());
  // A run that began and abandoned its only change holds no change to undo.
  failed.abandon(failed.begin({.action = JournalAction::rename, .folder = folder}));
  // A header alone, under a name that sorts after every other journal, must still not be taken as
  // the last run.
  writeFile(dir.path() / "data" / "journal" / "99999999T000000.000Z-1-1-run.journal",
            "# idcard-renamer journal 2\n");
  EXPECT_EQ(journalToUndo(data), journal.path());

  const std::vector<JournalListing> runs = listJournals(data);
  // listJournals leaves out both journals without a change, so only the first run is listed.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].path, journal.path());
  EXPECT_EQ(runs[0].changes, 1);
  EXPECT_EQ(runs[0].root, gbk("/p"));
  EXPECT_FALSE(runs[0].undone);
}

}  // namespace
}  // namespace idr::test
