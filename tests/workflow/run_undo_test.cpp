#include "workflow/run_undo.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "batch_run_fixture.h"
#include "platform/content_hash.h"
#include "workflow/run_journal.h"

namespace idr::test {
namespace {

const Person kZhang{"张三", "11010519491231002X", "张三"};
const Person kLi{"李四", "110105198001010016", "李四"};
const Person kWang{"王五", "110105194912310046", "王五"};

class UndoRun : public BatchRun {
 protected:
  UndoSummary undo(const Text& journal) {
    undoLog = LogRecorder{};
    return undoRun(journal, options.dataFolder, undoLog);
  }
  // The portrait is back under its old name and the copy is gone.
  void expectUndone(const Person& person) {
    EXPECT_EQ(readFile(root / u8Path(person.folder) / u8Path(kPortraitName)), person.portrait())
        << person.name;
    EXPECT_FALSE(fs::exists(root / u8Path(person.folder) / u8Path(person.result() + ".jpg")))
        << person.name;
    EXPECT_FALSE(fs::exists(sur / u8Path(person.result() + ".jpg"))) << person.name;
  }
  // The entry of `journal` that changed `path` (a copy) or renamed in `folder`.
  static const JournalEntry& entryFor(const JournalRead& read, const fs::path& path) {
    for (const JournalEntry& e : read.contents.entries) {
      const bool rename = e.action == JournalAction::rename;
      if (rename ? utf8(e.folder) == u8String(path) + kSeparator : utf8(e.path) == u8String(path))
        return e;
    }
    ADD_FAILURE() << "no entry for " << path;
    return read.contents.entries.front();
  }

  LogRecorder undoLog;
};

TEST_F(UndoRun, ADamagedLineIsReportedAndEveryOtherChangeIsUndone) {
  for (const Person& person : {kZhang, kLi, kWang}) writePerson(root, person);
  const BatchSummary summary = run();
  ASSERT_EQ(summary.succeeded, 3);
  // Li's copy: its line torn as by a write cut short, the journal's line ends made CR LF.
  const fs::path file = u8Path(utf8(summary.journal));
  std::string journal = readFile(file);
  const std::size_t copyLine = journal.find(u8String(sur) + kSeparator + kLi.result());
  ASSERT_NE(copyLine, std::string::npos);
  const std::size_t lineEnd = journal.find('\n', copyLine);
  journal.erase(lineEnd - 30, 30);
  std::string crlf;
  for (char c : journal) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeFile(file, crlf);
  const int tornLine =
      1 + static_cast<int>(std::count(journal.begin(), journal.begin() + copyLine, '\n'));

  const UndoSummary undone = undo(summary.journal);
  EXPECT_EQ(undone.problem, UndoProblem::none);
  EXPECT_EQ(undone.undone, 5);
  EXPECT_EQ(undone.left, 1);
  EXPECT_NE(undoLog.text.find(" 未撤销：日志中有一行已损坏或不完整，其中记录的更改未撤销：第 " +
                              std::to_string(tornLine) + " 行\r\n"),
            std::string::npos)
      << undoLog.text;
  expectUndone(kZhang);
  expectUndone(kWang);
  EXPECT_EQ(readFile(root / u8Path(kLi.folder) / u8Path(kPortraitName)), kLi.portrait());
  EXPECT_EQ(readFile(sur / u8Path(kLi.result() + ".jpg")), kLi.portrait());  // the change not read
}

TEST_F(UndoRun, AJournalNotWrittenByThisUsersProgramTouchesNothing) {
  writePerson(root, kZhang);
  ASSERT_EQ(run().succeeded, 1);  // this user has a key
  const fs::path victim = dir.path() / "id_rsa";
  writeFile(victim, "PRIVATE KEY");
  const std::string sha = sha256Hex("PRIVATE KEY");
  const std::string folder = u8String(dir.path());
  const std::string fakeTag(64, '0');
  const struct {
    const char* what;
    fs::path file;
    std::string content;
    UndoProblem problem;
  } journals[] = {
      {"written by hand", dir.path() / "hand.journal",
       "# idcard-renamer journal 2\nH\t" + std::string(32, 'a') + "\trun\t2026-12-12T00:00:00Z\t" +
           folder + "\t\t\t" + folder + "\t" + fakeTag + "\nB\t1\t2026-12-12T00:00:00Z\twrite\t" +
           folder + kSeparator + "\t\t\t" + u8String(victim) + "\t" + sha + "\t\t\t0\t" + fakeTag +
           "\n",
       UndoProblem::notAuthentic},
      {"first format outside the journal folder", dir.path() / "old.journal",
       "# idcard-renamer journal 1\n2026-12-12T00:00:00Z\twrite\t" + folder + kSeparator +
           "\t\t\t" + u8String(victim) + "\t" + sha + "\t\n",
       UndoProblem::notAuthentic},
      {"not a journal", dir.path() / "notes.txt", "rm -rf ~\n", UndoProblem::notAJournal},
  };
  for (const auto& journal : journals) {
    writeFile(journal.file, journal.content);
    const UndoSummary undone = undo(textPath(journal.file));
    EXPECT_EQ(undone.problem, journal.problem) << journal.what;
    EXPECT_EQ(undone.undone + undone.left, 0) << journal.what;
    EXPECT_EQ(readFile(victim), "PRIVATE KEY") << journal.what;
  }
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg")),
            kZhang.portrait());
}

TEST_F(UndoRun, EntriesOutsideTheRunsFoldersOrThroughALinkAreLeft) {
  writePerson(root, kZhang);
  const fs::path outside = dir.path() / "elsewhere";
  writeFile(outside / "a.jpg", "a");
  writeFile(outside / "b.jpg", "b");
  writeFile(root / u8Path(kZhang.folder) / "c.jpg", "c");
  fs::create_directories(sur);
  fs::create_symlink(outside / "b.jpg", root / u8Path(kZhang.folder) / "link.jpg");
  const Text person = textPath(root / u8Path(kZhang.folder)) + pathSeparatorText();
  RunJournal journal(options.dataFolder, RunJournal::Kind::run);
  journal.setScope({textPath(root), textPath(sur), {}, {}});
  // Each would do harm if obeyed; each file holds what its entry says.
  const std::vector<JournalEntry> entries = {
      {.action = JournalAction::rename,
       .folder = textPath(outside) + pathSeparatorText(),
       .oldName = "x.jpg",
       .newName = "a.jpg",
       .sha256 = sha256Hex("a")},
      {.action = JournalAction::rename,
       .folder = person,
       .oldName = "../../escaped.jpg",
       .newName = "c.jpg",
       .sha256 = sha256Hex("c")},
      {.action = JournalAction::write,
       .folder = person,
       .path = textPath(outside / "a.jpg"),
       .sha256 = sha256Hex("a")},
      {.action = JournalAction::write,
       .folder = person,
       .path = person + "c.jpg",
       .sha256 = sha256Hex("c"),
       .kept = textPath(outside / "b.jpg")},
      {.action = JournalAction::rename,
       .folder = person,
       .oldName = "old.jpg",
       .newName = "link.jpg",
       .sha256 = sha256Hex("b")},
  };
  for (const JournalEntry& e : entries) journal.finish(journal.begin(e));

  const UndoSummary undone = undo(journal.path());
  EXPECT_EQ(undone.undone, 0);
  EXPECT_EQ(undone.left, 5) << undoLog.text;
  EXPECT_EQ(readFile(outside / "a.jpg"), "a");
  EXPECT_EQ(readFile(outside / "b.jpg"), "b");
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / "c.jpg"), "c");
  EXPECT_TRUE(fs::is_symlink(root / u8Path(kZhang.folder) / "link.jpg"));
  EXPECT_FALSE(fs::exists(dir.path() / "escaped.jpg"));
  EXPECT_FALSE(fs::exists(root / u8Path(kZhang.folder) / "old.jpg"));
  EXPECT_NE(undoLog.text.find("不在这次运行的文件夹内"), std::string::npos) << undoLog.text;
  EXPECT_NE(undoLog.text.find("该位置是一个链接"), std::string::npos) << undoLog.text;
}

TEST_F(UndoRun, AChangeMadeJustBeforeAKillIsUndoneByTheFilesContent) {
  writePerson(root, kZhang, 700);
  writeFile(root / u8Path(kZhang.folder) / "second.jpg", "second");
  const fs::path folder = root / u8Path(kZhang.folder);
  const Text person = textPath(folder) + pathSeparatorText();
  const std::string card = readFile(folder / u8Path(kIdName));
  RunJournal journal(options.dataFolder, RunJournal::Kind::run);
  journal.setScope({textPath(root), textPath(sur), {}, {}});
  // Each change on record, made, and the program killed before its end was written.
  ASSERT_NE(journal.begin({.action = JournalAction::rename,
                           .folder = person,
                           .oldName = gbk(kPortraitName),
                           .newName = gbk(kZhang.result() + ".jpg"),
                           .sha256 = sha256Hex(kZhang.portrait())}),
            0);
  fs::rename(folder / u8Path(kPortraitName), folder / u8Path(kZhang.result() + ".jpg"));
  const Text kept = journal.keepPath(gbk(kIdName));
  writeFile(u8Path(utf8(kept)), card);
  const std::string small = jpegPicture(480, 302);
  ASSERT_NE(journal.begin({.action = JournalAction::write,
                           .folder = person,
                           .path = person + gbk(kIdName),
                           .sha256 = sha256Hex(small),
                           .kept = kept,
                           .shaBefore = sha256Hex(card)}),
            0);
  writeFile(folder / u8Path(kIdName), small);
  // On record, and killed before it was made.
  ASSERT_NE(journal.begin({.action = JournalAction::rename,
                           .folder = person,
                           .oldName = "second.jpg",
                           .newName = "renamed.jpg",
                           .sha256 = sha256Hex("second")}),
            0);

  const UndoSummary undone = undo(journal.path());
  EXPECT_EQ(undone.undone, 2) << undoLog.text;
  EXPECT_EQ(undone.left, 0) << undoLog.text;
  EXPECT_EQ(readFile(folder / u8Path(kIdName)), card);
  EXPECT_EQ(readFile(folder / u8Path(kPortraitName)), kZhang.portrait());
  EXPECT_EQ(readFile(folder / "second.jpg"), "second");
}

TEST_F(UndoRun, AnInterruptedUndoIsFinishedByTheNextOneNotRedone) {
  writePerson(root, kZhang);
  writePerson(root, kLi);
  const BatchSummary summary = run();
  ASSERT_EQ(summary.succeeded, 2);
  const JournalRead read = readJournal(summary.journal, options.dataFolder);
  ASSERT_EQ(read.problem, JournalProblem::none);

  // An undo killed after it had removed Zhang's copy (and marked it) and put Zhang's portrait
  // back (not yet marked).
  RunJournal killed(options.dataFolder, RunJournal::Kind::undo);
  killed.setScope({read.contents.scope.root, read.contents.scope.copyFolder, {}, summary.journal});
  const fs::path copy = sur / u8Path(kZhang.result() + ".jpg");
  const Text keep = killed.keepPath(gbk(u8String(copy.filename())));
  fs::copy_file(copy, utf8(keep));
  JournalEntry removal{.action = JournalAction::remove,
                       .path = textPath(copy),
                       .sha256 = sha256Hex(kZhang.portrait()),
                       .kept = keep};
  removal.reverses = entryFor(read, copy).id;
  killed.finish(killed.begin(removal));
  fs::remove(copy);
  const JournalEntry& rename = entryFor(read, root / u8Path(kZhang.folder));
  JournalEntry back{.action = JournalAction::rename,
                    .folder = rename.folder,
                    .oldName = rename.newName,
                    .newName = rename.oldName,
                    .sha256 = rename.sha256};
  back.reverses = rename.id;
  ASSERT_NE(killed.begin(back), 0);
  fs::rename(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg"),
             root / u8Path(kZhang.folder) / u8Path(kPortraitName));

  // The plain undo finishes it: nothing of Zhang's comes back, Li's changes are undone.
  EXPECT_EQ(lastJournal(options.dataFolder), killed.path());
  const UndoSummary undone = undo(lastJournal(options.dataFolder));
  EXPECT_TRUE(undone.finishing);
  EXPECT_EQ(undone.undone, 3) << undoLog.text;
  EXPECT_EQ(undone.left, 0) << undoLog.text;
  expectUndone(kZhang);
  expectUndone(kLi);
  EXPECT_EQ(undone.undoJournal, killed.path());
  const JournalRead finished = readJournal(killed.path(), options.dataFolder);
  EXPECT_TRUE(finished.contents.complete);

  const std::vector<JournalListing> runs = listJournals(options.dataFolder);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].kind, JournalKind::undo);
  EXPECT_EQ(runs[1].path, summary.journal);
  EXPECT_TRUE(runs[1].undone);
}

TEST_F(UndoRun, AFirstFormatJournalIsUndoneWhereItsPathsAreWhole) {
  writePerson(root, kZhang);
  writePerson(root, kLi);
  ASSERT_EQ(run().succeeded, 2);
  // As the first format wrote them: Zhang's folder relative to where the run was started.
  const std::string line = "2026-12-12T16:00:00Z\trename\t";
  const std::string relative = "人员" + kSeparator + "张三" + kSeparator;
  const std::string tail = "\t\t" + sha256Hex(kZhang.portrait()) + "\t\n";
  const std::string journal =
      "# idcard-renamer journal 1\n" + line + relative + "\t" + kPortraitName + "\t" +
      kZhang.result() + ".jpg" + tail + line + u8String(root / u8Path(kLi.folder)) + kSeparator +
      "\t" + kPortraitName + "\t" + kLi.result() + ".jpg\t\t" + sha256Hex(kLi.portrait()) + "\t\n";
  const fs::path file = dir.path() / "data" / "journal" / "20261201T000000.000Z-1-0-run.journal";
  writeFile(file, journal);

  const UndoSummary undone = undo(textPath(file));
  EXPECT_EQ(undone.problem, UndoProblem::none);
  EXPECT_EQ(undone.undone, 1);
  EXPECT_EQ(undone.left, 1);
  EXPECT_NE(undoLog.text.find(relative + kZhang.result() +
                              ".jpg 未撤销：日志记录的是相对路径，无法确定是哪个文件"),
            std::string::npos)
      << undoLog.text;
  EXPECT_EQ(readFile(root / u8Path(kLi.folder) / u8Path(kPortraitName)), kLi.portrait());
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg")),
            kZhang.portrait());
}

}  // namespace
}  // namespace idr::test
