/*
 * Tests undoRun against journals made by real batch runs, by a RunJournal driven by hand, and by
 * hand-written text. UndoRun builds on the BatchRun fixture. Its run() renames each person's
 * portrait and writes a copy into sur, recording the changes in a journal under
 * options.dataFolder. Its undo() replays a journal backwards and writes into a fresh undoLog.
 * Journals are checked with a key in the data folder, so damaged, foreign, first-format, oversized
 * or keyless journals are refused or partly left. journalToUndo and journalToRedo pick the next
 * journal by the sequence journals carry, and an interrupted undo leaves its own journal for the
 * next plain undo to finish.
 */
#include "workflow/run_undo.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "batch_run_fixture.h"
#include "platform/content_hash.h"
#include "workflow/run_history.h"
#include "workflow/run_journal.h"

namespace idr::test {
namespace {

// The people the tests write; their numbers differ, so each gets its own result name.
const Person kZhang{"张三", "11010519491231002X", "张三"};
const Person kLi{"李四", "110105198001010016", "李四"};
const Person kWang{"王五", "110105194912310046", "王五"};

class UndoRun : public BatchRun {
 protected:
  // The log is reset first so each call's text can be searched alone. The fixture's data folder,
  // where the key and journals live, is passed along.
  UndoSummary undo(const Text& journal, const UndoOptions& undoOptions = {}) {
    undoLog = LogRecorder{};
    return undoRun(journal, options.dataFolder, undoLog, undoOptions);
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
    // A rename entry stores its folder with a trailing separator, so a folder path matches only
    // after kSeparator is appended; other entries match by their path.
    for (const JournalEntry& e : read.contents.entries) {
      const bool rename = e.action == JournalAction::rename;
      if (rename ? utf8(e.folder) == u8String(path) + kSeparator : utf8(e.path) == u8String(path))
        return e;
    }
    // Fails the test without ending it, then returns the first entry so the caller still gets a
    // reference.
    ADD_FAILURE() << "no entry for " << path;
    return read.contents.entries.front();
  }

  // Filled by undo() and cleared at each call.
  LogRecorder undoLog;
};

// Three people each get a rename and a copy, six changes in all. Li's copy line is torn and every
// line end becomes CR LF. The undo accepts the journal, undoes five changes and leaves only Li's
// copy, whose line can't be read.
TEST_F(UndoRun, ADamagedLineIsReportedAndEveryOtherChangeIsUndone) {
  for (const Person& person : {kZhang, kLi, kWang}) writePerson(root, person);
  const BatchSummary summary = run();
  ASSERT_EQ(summary.succeeded, 3);
  // Li's copy: its line torn as by a write cut short, the journal's line ends made CR LF.
  const fs::path file = u8Path(utf8(summary.journal));
  std::string journal = readFile(file);
  // Li's copy line is found by its full path, sur joined to Li's result name.
  const std::size_t copyLine = journal.find(u8String(sur) + kSeparator + kLi.result());
  ASSERT_NE(copyLine, std::string::npos);
  const std::size_t lineEnd = journal.find('\n', copyLine);
  // Thirty bytes before the newline are cut, so the line still ends but its fields come up short,
  // as after a write cut short.
  journal.erase(lineEnd - 30, 30);
  std::string crlf;
  for (char c : journal) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeFile(file, crlf);
  // Lines count from one: the newlines before the torn line's start, plus one. It is counted in
  // the LF text, so the added CRs don't shift it.
  const int tornLine =
      1 + static_cast<int>(std::count(journal.begin(), journal.begin() + copyLine, '\n'));

  const UndoSummary undone = undo(summary.journal);
  // One damaged line doesn't fault the whole journal: problem stays none and only that line's
  // change is left.
  EXPECT_EQ(undone.problem, UndoProblem::none);
  EXPECT_EQ(undone.undone, 5);
  EXPECT_EQ(undone.left, 1);
  // The log names the torn line by its number.
  EXPECT_NE(undoLog.text.find(" 未撤销：日志中有一行已损坏或不完整，其中记录的更改未撤销：第 " +
                              std::to_string(tornLine) + " 行\r\n"),
            std::string::npos)
      << undoLog.text;
  expectUndone(kZhang);
  expectUndone(kWang);
  // Li's rename, on an intact line, was undone.
  EXPECT_EQ(readFile(root / u8Path(kLi.folder) / u8Path(kPortraitName)), kLi.portrait());
  EXPECT_EQ(readFile(sur / u8Path(kLi.result() + ".jpg")), kLi.portrait());  // the change not read
}

// None of three files is this user's journal: a second-format journal with a made-up tag, an
// unrequested first-format journal, and plain text. Each is refused with its own problem, and
// nothing is undone or left. The file victim keeps its content, as does Zhang's renamed portrait.
TEST_F(UndoRun, AJournalNotWrittenByThisUsersProgramTouchesNothing) {
  writePerson(root, kZhang);
  ASSERT_EQ(run().succeeded, 1);  // this user has a key
  const fs::path victim = dir.path() / "id_rsa";
  writeFile(victim, "PRIVATE KEY");
  const std::string sha = sha256Hex("PRIVATE KEY");
  const std::string folder = u8String(dir.path());
  // A made-up tag in both header and entry; it wasn't made with this user's key, and the undo
  // reports notAuthentic.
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
      {"first format, not asked for", dir.path() / "old.journal",
       "# idcard-renamer journal 1\n2026-12-12T00:00:00Z\twrite\t" + folder + kSeparator +
           "\t\t\t" + u8String(victim) + "\t" + sha + "\t\n",
       UndoProblem::firstFormat},
      {"not a journal", dir.path() / "notes.txt", "rm -rf ~\n", UndoProblem::notAJournal},
  };
  // Each file is written and undone alone; victim is checked after each, so none of them changed
  // it.
  for (const auto& journal : journals) {
    writeFile(journal.file, journal.content);
    const UndoSummary undone = undo(textPath(journal.file));
    EXPECT_EQ(undone.problem, journal.problem) << journal.what;
    // Neither undone nor left: the journal was refused before any entry was weighed.
    EXPECT_EQ(undone.undone + undone.left, 0) << journal.what;
    EXPECT_EQ(readFile(victim), "PRIVATE KEY") << journal.what;
  }
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg")),
            kZhang.portrait());
}

// A signed journal, scoped to root and sur, whose entries reach outside the scope, climb out with
// .., or act through a link. All five are left, none undone, and the log gives both the outside
// reason and the link reason.
TEST_F(UndoRun, EntriesOutsideTheRunsFoldersOrThroughALinkAreLeft) {
  writePerson(root, kZhang);
  const fs::path outside = dir.path() / "elsewhere";
  writeFile(outside / "a.jpg", "a");
  writeFile(outside / "b.jpg", "b");
  writeFile(root / u8Path(kZhang.folder) / "c.jpg", "c");
  fs::create_directories(sur);
  // link.jpg in Zhang's folder points to outside/b.jpg, so acting on it would change a file
  // outside the run's folders.
  fs::create_symlink(outside / "b.jpg", root / u8Path(kZhang.folder) / "link.jpg");
  // Entry folders end with the separator, as a run writes them.
  const Text person = textPath(root / u8Path(kZhang.folder)) + pathSeparatorText();
  RunJournal journal(options.dataFolder, RunJournal::Kind::run);
  // The run's folders are root and the copy folder sur; entries must fall inside them.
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
  // Each entry is begun and finished, so all five stand as made: a rename outside, an old name
  // climbing out with .., a write outside, a write whose kept file is outside, and a rename onto
  // the link.
  for (const JournalEntry& e : entries) journal.finish(journal.begin(e));

  const UndoSummary undone = undo(journal.path());
  EXPECT_EQ(undone.undone, 0);
  EXPECT_EQ(undone.left, 5) << undoLog.text;
  EXPECT_EQ(readFile(outside / "a.jpg"), "a");
  EXPECT_EQ(readFile(outside / "b.jpg"), "b");
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / "c.jpg"), "c");
  EXPECT_TRUE(fs::is_symlink(root / u8Path(kZhang.folder) / "link.jpg"));
  // Where the .. rename would have led; nothing was put there.
  EXPECT_FALSE(fs::exists(dir.path() / "escaped.jpg"));
  // Undoing the rename onto the link would have made old.jpg.
  EXPECT_FALSE(fs::exists(root / u8Path(kZhang.folder) / "old.jpg"));
  EXPECT_NE(undoLog.text.find("不在这次运行的文件夹内"), std::string::npos) << undoLog.text;
  EXPECT_NE(undoLog.text.find("该位置是一个链接"), std::string::npos) << undoLog.text;
}

// Mimics a kill: three entries begun and none finished. The first two changes were made on disk
// and the third wasn't. The undo goes by each file's content: the rename and the card write are
// undone, and the unmade rename is neither undone nor left.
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
  // The card's previous content is written to the journal's keep path before being overwritten, as
  // the write entry's kept field says.
  const Text kept = journal.keepPath(gbk(kIdName));
  writeFile(u8Path(utf8(kept)), card);
  const std::string small = jpegPicture(480, 302);
  // shaBefore is the card's hash before the write and sha256 its hash after; the undo compares the
  // file with these.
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
  // second.jpg keeps its name: its rename never happened, and it isn't counted as left.
  EXPECT_EQ(readFile(folder / "second.jpg"), "second");
}

// A killed undo is built by hand in an undo journal scoped to the run's journal. Zhang's copy
// removal is finished, but his rename back is only begun, and each entry is tied by reverses to
// the run entry it undoes. The next plain undo picks that journal and finishes it, undoing Li's
// changes without bringing back Zhang's copy.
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
  // The fourth scope field names the journal being undone, summary's run.
  killed.setScope({read.contents.scope.root, read.contents.scope.copyFolder, {}, summary.journal});
  const fs::path copy = sur / u8Path(kZhang.result() + ".jpg");
  const Text keep = killed.keepPath(gbk(u8String(copy.filename())));
  // The copy is kept before its removal, as an undo does, and the removal's kept field points to
  // it.
  fs::copy_file(copy, utf8(keep));
  JournalEntry removal{.action = JournalAction::remove,
                       .path = textPath(copy),
                       .sha256 = sha256Hex(kZhang.portrait()),
                       .kept = keep};
  // reverses links this entry to the id of the run entry it undoes.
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
  // Begun, not finished, and then made on disk: the finishing undo meets a portrait already back.
  ASSERT_NE(killed.begin(back), 0);
  fs::rename(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg"),
             root / u8Path(kZhang.folder) / u8Path(kPortraitName));

  // The plain undo finishes it: nothing of Zhang's comes back, Li's changes are undone.
  EXPECT_EQ(journalToUndo(options.dataFolder), killed.path());
  const UndoSummary undone = undo(journalToUndo(options.dataFolder));
  EXPECT_TRUE(undone.finishing);
  // Li's rename and copy are among the three; Zhang's finished removal is not done again.
  EXPECT_EQ(undone.undone, 3) << undoLog.text;
  EXPECT_EQ(undone.left, 0) << undoLog.text;
  expectUndone(kZhang);
  expectUndone(kLi);
  // The finishing undo writes into the interrupted undo's own journal rather than a new one.
  EXPECT_EQ(undone.undoJournal, killed.path());
  const JournalRead finished = readJournal(killed.path(), options.dataFolder);
  EXPECT_TRUE(finished.contents.complete);

  // Two journals, listed newest first: the undo, then the run it undid, now marked undone.
  const std::vector<JournalListing> runs = listJournals(options.dataFolder);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].kind, JournalKind::undo);
  EXPECT_EQ(runs[1].path, summary.journal);
  EXPECT_TRUE(runs[1].undone);
}

// A first-format journal without a tag holds Zhang's rename with a relative folder and Li's with
// an absolute one. Undone unasked, it is refused and not offered as next. When read on request,
// only Li's rename is undone; Zhang's is left, logged as a relative path.
TEST_F(UndoRun, AFirstFormatJournalIsUndoneOnlyWhenAskedAndWhereItsPathsAreWhole) {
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
  // Placed among the data folder's journals with a run journal's name, yet journalToUndo still
  // doesn't pick it.
  const fs::path file = dir.path() / "data" / "journal" / "20261201T000000.000Z-1-0-run.journal";
  writeFile(file, journal);
  // It carries no check: nothing is done unless the user asks for it.
  EXPECT_EQ(undo(textPath(file)).problem, UndoProblem::firstFormat);
  EXPECT_EQ(readFile(root / u8Path(kLi.folder) / u8Path(kLi.result() + ".jpg")), kLi.portrait());
  EXPECT_NE(journalToUndo(options.dataFolder), textPath(file));

  const UndoSummary undone =
      undo(textPath(file), {.firstFormat = FirstFormatJournals::read, .hooks = {}});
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

// An undo killed part way (a fault at its first change, after it kept the shrunk card it was
// about to replace) is finished by the next plain undo, the card's original restored; after it
// nothing is left to undo, and the run is what a redo would bring back.
TEST_F(UndoRun, AnUndoKilledPartWayIsFinishedByTheNextWithEveryOriginalRestored) {
  // shrinkWide makes the run replace Zhang's card with a smaller picture, which the next
  // assertions check.
  writePerson(root, kZhang, 700);
  options.shrinkCards = CardShrink::shrinkWide;
  const fs::path card = root / u8Path(kZhang.folder) / u8Path(kIdName);
  const std::string original = readFile(card);
  const BatchSummary summary = run();
  ASSERT_EQ(summary.succeeded, 1) << log();
  ASSERT_NE(readFile(card), original);

  UndoOptions killed;
  // The hook throws before the undo's first change, as a kill would stop it; the undo's own
  // journal stays behind.
  killed.hooks.beforeChange = [](const Text&) { throw std::runtime_error("killed"); };
  ASSERT_EQ(journalToUndo(options.dataFolder), summary.journal);
  EXPECT_THROW(undo(summary.journal, killed), std::runtime_error);
  // The interrupted undo's journal now comes ahead of the run's.
  const Text interrupted = journalToUndo(options.dataFolder);
  ASSERT_NE(interrupted, summary.journal);

  const UndoSummary finished = undo(interrupted);
  EXPECT_TRUE(finished.finishing);
  // Three changes, the card's original among them, restored from what was kept.
  EXPECT_EQ(finished.undone, 3) << undoLog.text;
  EXPECT_EQ(finished.left, 0) << undoLog.text;
  EXPECT_EQ(readFile(card), original);
  expectUndone(kZhang);
  EXPECT_TRUE(journalToUndo(options.dataFolder).empty());
  // Once finished, nothing is left to undo, and the finished undo journal is what a redo would
  // replay.
  EXPECT_EQ(journalToRedo(options.dataFolder), interrupted);
}

// Plain undo takes the newest run not undone by the sequence the journals carry: neither a clock
// that was behind during a run nor a journal's file name changes the order. Two plain undos undo
// two runs (never undo and redo); redo brings them back, the one undone last first.
TEST_F(UndoRun, PlainUndoAndRedoFollowTheOrderOfTheRunsNotTheClockOrTheNames) {
  const fs::path firstRoot = root;
  writePerson(firstRoot, kZhang);
  const BatchSummary first = run();
  ASSERT_EQ(first.succeeded, 1);
  root = dir.path() / u8Path("二班");
  writePerson(root, kLi);
  // One year in seconds: 365 × 24 × 60 × 60 = 31,536,000.
  constexpr std::int64_t kYear = std::int64_t{365} * 24 * 60 * 60;
  const std::int64_t behind = static_cast<std::int64_t>(std::time(nullptr)) - kYear;
  // The second run's clock is a year behind the first run's journal.
  options.hooks.now = [behind] { return behind; };
  const BatchSummary second = run();
  ASSERT_EQ(second.succeeded, 1);
  // The clock behind the newest journal is said, and nothing is removed for it.
  EXPECT_NE(log().find("系统时间早于最近一次运行的记录时间"), std::string::npos) << log();
  // Its journal named as if it were the oldest.
  const fs::path named =
      u8Path(utf8(second.journal)).parent_path() / "19990101T000000.000Z-1-0-run.journal";
  // Given a name that sorts before the first journal's, so any order by name would be wrong.
  fs::rename(u8Path(utf8(second.journal)), named);
  const Text secondJournal = textPath(named);
  // Real time again for the undos and redos.
  options.hooks.now = nullptr;

  ASSERT_EQ(journalToUndo(options.dataFolder), secondJournal);
  // The first plain undo takes the second run, despite its clock and its name.
  EXPECT_EQ(undo(journalToUndo(options.dataFolder)).left, 0) << undoLog.text;
  expectUndone(kLi);
  ASSERT_EQ(journalToUndo(options.dataFolder), first.journal);
  EXPECT_EQ(undo(journalToUndo(options.dataFolder)).left, 0) << undoLog.text;
  EXPECT_EQ(readFile(firstRoot / u8Path(kZhang.folder) / u8Path(kPortraitName)), kZhang.portrait());
  EXPECT_TRUE(journalToUndo(options.dataFolder).empty());

  const fs::path zhangRenamed =
      firstRoot / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg");
  const fs::path liRenamed = root / u8Path(kLi.folder) / u8Path(kLi.result() + ".jpg");
  // The first redo brings back the run undone last, the first one: Zhang's rename returns, Li's
  // doesn't.
  EXPECT_EQ(undo(journalToRedo(options.dataFolder)).left, 0) << undoLog.text;
  EXPECT_EQ(readFile(zhangRenamed), kZhang.portrait());
  EXPECT_FALSE(fs::exists(liRenamed));
  EXPECT_EQ(undo(journalToRedo(options.dataFolder)).left, 0) << undoLog.text;
  EXPECT_EQ(readFile(liRenamed), kLi.portrait());
  EXPECT_EQ(readFile(sur / u8Path(kLi.result() + ".jpg")), kLi.portrait());
  EXPECT_TRUE(journalToRedo(options.dataFolder).empty());
  // After both redos the second run is again the newest not undone.
  EXPECT_EQ(journalToUndo(options.dataFolder), secondJournal);

  const std::vector<JournalListing> listed = listJournals(options.dataFolder);
  // Six journals, two runs, two undos and two redos, listed by falling sequence with the last redo
  // first.
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(listed[0].kind, JournalKind::redo);
  EXPECT_EQ(listed[5].path, first.journal);
  for (std::size_t i = 1; i < listed.size(); ++i)
    EXPECT_GT(listed[i - 1].sequence, listed[i].sequence);
  // Both runs were redone, so none of the six is listed as undone.
  for (const JournalListing& journal : listed) EXPECT_FALSE(journal.undone) << utf8(journal.path);
}

// Without its key no journal can be checked: the undo says so and touches nothing, the runs are
// still listed (marked as not verified), and a new run makes no new key, which would leave them
// for ever unchecked.
TEST_F(UndoRun, AMissingKeyIsSaidRunsStayListedAndNoNewKeyReplacesIt) {
  writePerson(root, kZhang);
  const BatchSummary summary = run();
  ASSERT_EQ(summary.succeeded, 1);
  const fs::path key = dir.path() / "data" / "journal.key";
  // Without the key no journal can be checked.
  fs::remove(key);

  EXPECT_EQ(undo(summary.journal).problem, UndoProblem::noKey);
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg")),
            kZhang.portrait());
  const std::vector<JournalListing> listed = listJournals(options.dataFolder);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, summary.journal);
  EXPECT_FALSE(listed[0].verified);
  // Unverified, it is still listed with its two changes, rename and copy.
  EXPECT_EQ(listed[0].changes, 2);
  EXPECT_TRUE(journalToUndo(options.dataFolder).empty());

  writePerson(root, kLi);
  // The run fails for Li rather than make a key, and Li's portrait keeps its name.
  EXPECT_EQ(run().succeeded, 0);
  EXPECT_FALSE(fs::exists(key));
  EXPECT_NE(log().find(kLi.result() +
                       " 处理失败：核验运行记录的密钥文件不见了，为免以前的运行再也无法撤销，"
                       "不生成新密钥，未做改动"),
            std::string::npos)
      << log();
  EXPECT_EQ(readFile(root / u8Path(kLi.folder) / u8Path(kPortraitName)), kLi.portrait());
}

TEST_F(UndoRun, AJournalAboveTheSizeLimitIsRefusedUnread) {
  writePerson(root, kZhang);
  const BatchSummary summary = run();
  const fs::path file = u8Path(utf8(summary.journal));
  // One byte over kMaxJournalBytes; the size alone gets the file refused, both when read and when
  // undone.
  fs::resize_file(file, static_cast<std::uintmax_t>(kMaxJournalBytes) + 1);
  EXPECT_EQ(readJournal(summary.journal, options.dataFolder).problem, JournalProblem::tooLarge);
  EXPECT_EQ(undo(summary.journal).problem, UndoProblem::tooLarge);
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg")),
            kZhang.portrait());
}

TEST_F(UndoRun, TemporariesAKilledRunLeftAreRemovedByTheUndo) {
  writePerson(root, kZhang);
  const BatchSummary summary = run();
  // Left by a process that no longer runs (no process id is as high as 2^30 - 1).
  writeFile(sur / ".idr-1073741823-0-1", "half a copy");
  writeFile(root / u8Path(kZhang.folder) / ".idr-1073741823-0-2", "half a picture");
  // The temporaries are removed without being counted as left.
  EXPECT_EQ(undo(summary.journal).left, 0) << undoLog.text;
  EXPECT_FALSE(fs::exists(sur / ".idr-1073741823-0-1"));
  EXPECT_FALSE(fs::exists(root / u8Path(kZhang.folder) / ".idr-1073741823-0-2"));
  expectUndone(kZhang);
}

// Symbolic links as any user makes them: POSIX only.
#ifndef _WIN32
// A person's folder swapped for a link to another folder between undo's check of the portrait
// and its renaming: nothing outside is renamed; the portrait that was checked gets its name back
// where its folder went.
TEST_F(UndoRun, AFolderSwappedForALinkDuringTheUndoLeadsNowhereElse) {
  writePerson(root, kZhang);
  writePerson(root, kLi);
  const BatchSummary summary = run();
  ASSERT_EQ(summary.succeeded, 2);
  const fs::path outside = dir.path() / "outside";
  writeFile(outside / u8Path(kZhang.result() + ".jpg"), kZhang.portrait());
  const fs::path moved = dir.path() / "moved";
  const std::string zhang = u8String(root / u8Path(kZhang.folder)) + kSeparator;
  int swaps = 0;
  UndoOptions swapping;
  // Called before each change with that change's folder. Only the first time it sees Zhang's
  // folder, separator included, does it move the folder to moved and put a link to outside in its
  // place.
  swapping.hooks.beforeChange = [&](const Text& folder) {
    if (swaps > 0 || utf8(folder) != zhang) return;
    ++swaps;
    fs::rename(root / u8Path(kZhang.folder), moved);
    fs::create_directory_symlink(outside, root / u8Path(kZhang.folder));
  };

  const UndoSummary undone = undo(summary.journal, swapping);
  EXPECT_EQ(swaps, 1);
  // Nothing is left: the portrait renamed back is the checked one, now in moved, and outside's
  // file keeps its name.
  EXPECT_EQ(undone.left, 0) << undoLog.text;
  EXPECT_EQ(readFile(outside / u8Path(kZhang.result() + ".jpg")), kZhang.portrait());
  EXPECT_FALSE(fs::exists(outside / u8Path(kPortraitName)));
  EXPECT_EQ(readFile(moved / u8Path(kPortraitName)), kZhang.portrait());
  EXPECT_FALSE(fs::exists(moved / u8Path(kZhang.result() + ".jpg")));
  expectUndone(kLi);
}
#endif

}  // namespace
}  // namespace idr::test
