#include "workflow/batch_renaming.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch_run_fixture.h"
#include "canned_service.h"
#include "fake_ocr_server.h"
#include "person_tree.h"
#include "picture/picture.h"
#include "platform/content_hash.h"
#include "recognition/cloud/cloud_card_reader.h"
#include "temp_dir.h"
#include "workflow/person_lines.h"
#include "workflow/picture_listing.h"
#include "workflow/roster.h"
#include "workflow/roster_recorder.h"
#include "workflow/run_history.h"
#include "workflow/run_journal.h"
#include "workflow/run_undo.h"

namespace idr::test {
namespace {

const Person kZhang{"张三", "11010519491231002X", "张三"};
const Person kLi{"李四", "110105198001010016", "李四"};

TEST_F(BatchRun, RenamesEachPortraitAndCopiesItIntoAFreshSurFolder) {
  writePerson(root, kZhang);
  writePerson(root, kLi);
  // Listed but not an identity-card picture for the run: 王五's folder is a person without a card.
  writeFile(root / u8Path("王五") / u8Path("身份证背面.jpg"),
            jpegPicture(50, 50, "FAKE-ID:110105198001010038:王五\n"));
  writeFile(root / u8Path("王五") / u8Path(kPortraitName), "w");

  const BatchSummary summary = run();
  EXPECT_EQ(summary.persons, 3);
  EXPECT_EQ(summary.succeeded, 2);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(server.requests().size(), 3u);  // one token, a recognition per person, none for 王五

  // One line per person, in the order of the rows (top first).
  std::string expected;
  for (const Text& listed : rows) {
    const std::string row = utf8(listed);
    if (row.ends_with("张三" + kSeparator + kIdName)) expected += kZhang.result() + " 处理成功\r\n";
    if (row.ends_with("李四" + kSeparator + kIdName)) expected += kLi.result() + " 处理成功\r\n";
    if (row.ends_with("王五" + kSeparator + kPortraitName))
      expected += "处理失败：文件夹中有人像图，但没有身份证照片" + inFolder("王五") + "\r\n";
  }
  EXPECT_EQ(log(), expected);

  for (const Person& person : {kZhang, kLi}) {
    const fs::path renamed = root / u8Path(person.folder) / u8Path(person.result() + ".jpg");
    EXPECT_FALSE(fs::exists(root / u8Path(person.folder) / u8Path(kPortraitName)));
    EXPECT_EQ(readFile(renamed), person.portrait());
    EXPECT_EQ(readFile(sur / u8Path(person.result() + ".jpg")), person.portrait());
  }
  EXPECT_EQ(readFile(root / u8Path("王五") / u8Path(kPortraitName)), "w");
  EXPECT_EQ(std::distance(fs::directory_iterator(sur), fs::directory_iterator()), 2);
}

TEST_F(BatchRun, ARepeatedRunRefreshesTheCopyOfAnAlreadyRenamedPortrait) {
  writePerson(root, kZhang);
  EXPECT_EQ(run().succeeded, 1);
  const std::string retouched = jpegPicture(16, 16, "retouched");
  writeFile(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg"), retouched);
  LogRecorder again;  // a second session

  EXPECT_EQ(run(again).succeeded, 1);
  EXPECT_EQ(again.text, kZhang.result() + " 处理成功\r\n");
  EXPECT_EQ(readFile(sur / u8Path(kZhang.result() + ".jpg")), retouched);
}

TEST_F(BatchRun, FailuresAreLoggedWithTheirReasonAndChangeNothing) {
  const Person noPortrait{"无人像", "110105198001010024", "赵六"};
  writeFile(root / u8Path(noPortrait.folder) / u8Path(kIdName),
            jpegPicture(60, 40, "FAKE-ID:" + noPortrait.number + ":" + noPortrait.name + "\n"));

  const Person taken{"已占用", "110105198001010040", "钱七"};
  writePerson(root, taken);
  writeFile(root / u8Path(taken.folder) / u8Path(taken.result() + ".jpg"), "someone else");

  const Person slash{"斜杠", "110105198001010059", "../逃逸"};
  writePerson(root, slash);
  const Person pipe{"竖线", "110105198001010067", "a|b"};
  writePerson(root, pipe);
  const Person backslash{"反斜杠", "110105198001010075", "a\\b"};
  writePerson(root, backslash);

  writeFile(root / u8Path("无证件") / u8Path(kIdName),
            jpegPicture(60, 40));  // the service finds no card
  writeFile(root / u8Path("无证件") / u8Path(kPortraitName), "nobody");

  const BatchSummary summary = run();
  EXPECT_EQ(summary.persons, 6);
  EXPECT_EQ(summary.succeeded, 0);
  EXPECT_EQ(summary.failed, 6);

  const std::string text = log();
  const auto line = [&](const std::string& expected) {
    EXPECT_NE(text.find(expected + "\r\n"), std::string::npos) << expected << "\nin\n" << text;
  };
  line(noPortrait.result() + " 处理失败：人像图不存在" + inFolder("无人像"));
  line(taken.result() + " 处理失败：目标文件已存在" + inFolder("已占用"));
  line(slash.result() + " 处理失败：姓名含有非文字字符" + inFolder("斜杠"));
  line(pipe.result() + " 处理失败：姓名含有非文字字符" + inFolder("竖线"));
  line(backslash.result() + " 处理失败：姓名含有非文字字符" + inFolder("反斜杠"));
  // Nothing was read: the line starts with what happened, never with a lone separator.
  line("处理失败：照片不是可识别的身份证正面（代码 216633）" + inFolder("无证件"));
  EXPECT_EQ(text.find("处理成功"), std::string::npos);

  for (const Person& person : {taken, slash, pipe, backslash})
    EXPECT_EQ(readFile(root / u8Path(person.folder) / u8Path(kPortraitName)), person.portrait());
  EXPECT_EQ(readFile(root / u8Path(taken.folder) / u8Path(taken.result() + ".jpg")),
            "someone else");
  EXPECT_EQ(readFile(root / u8Path("无证件") / u8Path(kPortraitName)), "nobody");
  EXPECT_FALSE(fs::exists(root / u8Path("逃逸.jpg")));
  EXPECT_FALSE(fs::exists(sur) && !fs::is_empty(sur));
}

// The service's own words (here with line breaks in them) never reach the log: its code does.
TEST_F(BatchRun, TheServicesCodeNotItsWordsIsOnThePersonsLine) {
  writePerson(root, kZhang);
  CannedService canned(R"({"access_token": "t"})",
                       R"({"error_code": 17, "error_msg": "daily\r\nlimit\nreached"})");
  options.service.baseUrl = gbk(canned.url());
  EXPECT_EQ(run().failed, 1);
  EXPECT_EQ(log(), "处理失败：账号今天的调用次数已用完（代码 17）" + inFolder("张三") + "\r\n");
}

TEST_F(BatchRun, AFailedCopyGivesThePortraitItsNameBack) {
  writePerson(root, kZhang);
  fs::create_directories(sur /
                         u8Path(kZhang.result() + ".jpg"));  // a folder where the copy would go
  EXPECT_EQ(run().failed, 1);
  EXPECT_EQ(log(), kZhang.result() + " 处理失败：复制失败" + inFolder("张三") + "\r\n");
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kPortraitName)), kZhang.portrait());
  EXPECT_FALSE(fs::exists(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg")));
}

TEST_F(BatchRun, ASurFolderThatCannotBeMadeStopsBeforeTheRename) {
  writePerson(root, kZhang);
  writeFile(sur, "a file where the folder should be");
  EXPECT_EQ(run().failed, 1);
  EXPECT_EQ(log(),
            kZhang.result() + " 处理失败：无法创建复制目标文件夹" + inFolder("张三") + "\r\n");
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kPortraitName)), kZhang.portrait());
}

TEST_F(BatchRun, KeywordsSuffixOrderAndSeparatorComeFromTheOptions) {
  writeFile(root / "p" / "card.png", jpegPicture(60, 40, "FAKE-ID:" + kZhang.number + ":张三\n"));
  const std::string face = jpegPicture(16, 16, "face");
  writeFile(root / "p" / "face.png", face);
  writeFile(root / "p" / "card.jpg", jpegPicture(60, 40, "FAKE-ID:" + kLi.number + ":李四\n"));
  options.suffix = ".png";
  options.idKeyword = "card";
  options.portraitKeyword = "face";
  options.separator = "_";
  options.order = NameOrder::nameFirst;

  EXPECT_EQ(run().succeeded, 1);
  EXPECT_EQ(readFile(root / "p" / u8Path("张三_" + kZhang.number + ".png")), face);
  EXPECT_EQ(log(), "张三_" + kZhang.number + " 处理成功\r\n");
}

TEST_F(BatchRun, DryRunRecognisesButChangesNoFile) {
  writePerson(root, kZhang, 900);  // wide enough to be downscaled by a real run
  const std::string card = readFile(root / u8Path(kZhang.folder) / u8Path(kIdName));
  options.mode = RunMode::dryRun;

  const BatchSummary summary = run();
  EXPECT_EQ(summary.succeeded, 1);
  const std::string folder = u8String(root / u8Path(kZhang.folder)) + kSeparator;
  EXPECT_EQ(log(), kZhang.result() + " 试运行：" + folder + kPortraitName + " 改名为 " + folder +
                       kZhang.result() + ".jpg，复制到 " + u8String(sur) + kSeparator +
                       kZhang.result() + ".jpg\r\n");
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kIdName)), card);
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kPortraitName)), kZhang.portrait());
  EXPECT_FALSE(fs::exists(sur));
}

// A run repeated over renamed persons finds their copies as it would make them: nothing is
// written or journalled again, and the run that made them stays the one an undo reverses.
TEST_F(BatchRun, ARepeatedRunLeavesIdenticalCopiesAndTheFirstRunToUndo) {
  writePerson(root, kZhang);
  const BatchSummary first = run();
  ASSERT_EQ(first.succeeded, 1);
  const fs::path copy = sur / u8Path(kZhang.result() + ".jpg");
  const fs::file_time_type copiedAt = fs::last_write_time(copy);

  const BatchSummary second = run();
  EXPECT_EQ(second.succeeded, 1);
  EXPECT_EQ(fs::last_write_time(copy), copiedAt);
  EXPECT_EQ(readFile(copy), kZhang.portrait());
  EXPECT_EQ(journalToUndo(options.dataFolder), first.journal);
}

TEST_F(BatchRun, EveryChangeIsInTheJournalAndAnUndoReversesIt) {
  writePerson(root, kZhang);
  const BatchSummary summary = run();
  ASSERT_EQ(summary.succeeded, 1);
  ASSERT_FALSE(summary.journal.empty());
  EXPECT_EQ(journalToUndo(options.dataFolder), summary.journal);

  const JournalRead read = readJournal(summary.journal, options.dataFolder);
  ASSERT_EQ(read.problem, JournalProblem::none);
  EXPECT_TRUE(read.contents.complete);
  EXPECT_TRUE(read.contents.damagedLines.empty());
  EXPECT_EQ(utf8(read.contents.scope.root), u8String(root / u8Path(kZhang.folder)));
  EXPECT_EQ(utf8(read.contents.scope.copyFolder), u8String(sur));
  const std::vector<JournalEntry>* entries = &read.contents.entries;
  ASSERT_EQ(entries->size(), 2u);
  const std::string portraitSha = sha256Hex(kZhang.portrait());
  const JournalEntry& rename = (*entries)[0];
  EXPECT_EQ(rename.action, JournalAction::rename);
  EXPECT_EQ(utf8(rename.folder), u8String(root / u8Path(kZhang.folder)) + kSeparator);
  EXPECT_EQ(utf8(rename.oldName), kPortraitName);
  EXPECT_EQ(utf8(rename.newName), kZhang.result() + ".jpg");
  EXPECT_EQ(rename.sha256, portraitSha);
  const JournalEntry& copy = (*entries)[1];
  EXPECT_EQ(copy.action, JournalAction::write);
  EXPECT_EQ(utf8(copy.path), u8String(sur / u8Path(kZhang.result() + ".jpg")));
  EXPECT_EQ(copy.sha256, portraitSha);
  EXPECT_TRUE(copy.kept.empty());

  // The old name has been taken since: the rename is left, the copy is removed.
  writeFile(root / u8Path(kZhang.folder) / u8Path(kPortraitName), "a new portrait");
  LogRecorder undoLog;
  const UndoSummary undone = undoRun(summary.journal, options.dataFolder, undoLog);
  EXPECT_EQ(undone.undone, 1);
  EXPECT_EQ(undone.left, 1);
  EXPECT_NE(undoLog.text.find(" 未撤销：原来的名称已被另一个文件占用：" + kPortraitName),
            std::string::npos)
      << undoLog.text;
  EXPECT_FALSE(fs::exists(sur / u8Path(kZhang.result() + ".jpg")));
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kZhang.result() + ".jpg")),
            kZhang.portrait());
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kPortraitName)), "a new portrait");
}

TEST_F(BatchRun, ARunWithoutAWritableJournalChangesNothing) {
  writePerson(root, kZhang);
  writeFile(dir.path() / "data", "a file where the data folder should be");
  const BatchSummary summary = run();
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(log(),
            kZhang.result() + " 处理失败：无法写入运行日志，未做改动" + inFolder("张三") + "\r\n");
  EXPECT_EQ(readFile(root / u8Path(kZhang.folder) / u8Path(kPortraitName)), kZhang.portrait());
  EXPECT_FALSE(fs::exists(sur / u8Path(kZhang.result() + ".jpg")));
}

TEST_F(BatchRun, TemporariesLeftByAnInterruptedRunAreRemoved) {
  writePerson(root, kZhang);
  const fs::path folder = root / u8Path(kZhang.folder);
  // Made by a process that no longer runs (no process id is as high as 2^30 - 1).
  writeFile(folder / ".idr-1073741823-0-12345", "half a picture");
  writeFile(folder / (".idr-" + std::to_string(getpid()) + "-0-1"), "still being written");
  writeFile(folder / ".idr-notes", "a user's own file");
  fs::create_directories(sur);
  writeFile(sur / ".idr-1073741822-3-9", "half a copy");

  EXPECT_EQ(run().succeeded, 1);
  EXPECT_FALSE(fs::exists(folder / ".idr-1073741823-0-12345"));
  EXPECT_FALSE(fs::exists(sur / ".idr-1073741822-3-9"));
  EXPECT_TRUE(fs::exists(folder / (".idr-" + std::to_string(getpid()) + "-0-1")));
  EXPECT_TRUE(fs::exists(folder / ".idr-notes"));
}

// Named pipes and symbolic links as any user makes them: POSIX only.
#ifndef _WIN32
TEST_F(BatchRun, OnlyPlainFilesThatArePicturesAreReadRenamedOrCopied) {
  const fs::path secret = dir.path() / "id_rsa";
  writeFile(secret, "-----BEGIN PRIVATE KEY-----");
  const Person linked{"链接", "11010519491231002X", "张三"};
  const Person fifo{"管道", "110105198001010016", "李四"};
  const Person text{"文字", "110105194912310046", "王五"};
  const Person linkedCard{"证件链接", "110105200001010010", "赵六"};
  for (const Person& person : {linked, fifo, text, linkedCard}) writePerson(root, person);
  fs::remove(root / u8Path(linked.folder) / u8Path(kPortraitName));
  fs::create_symlink(secret, root / u8Path(linked.folder) / u8Path(kPortraitName));
  fs::remove(root / u8Path(fifo.folder) / u8Path(kPortraitName));
  ASSERT_EQ(mkfifo((root / u8Path(fifo.folder) / u8Path(kPortraitName)).c_str(), 0600), 0);
  writeFile(root / u8Path(text.folder) / u8Path(kPortraitName), "not a picture");
  const fs::path card = root / u8Path(linkedCard.folder) / u8Path(kIdName);
  fs::rename(card, dir.path() / "card.jpg");
  fs::create_symlink(dir.path() / "card.jpg", card);

  // The linked card is not even listed, yet its folder counts; were it in the rows, it would not
  // be read either.
  const BatchSummary summary = run();
  EXPECT_EQ(summary.persons, 4);
  EXPECT_EQ(summary.failed, 4);
  for (const std::string& line :
       {linked.result() + " 处理失败：不是普通文件（链接、设备或管道），不予处理" +
            inFolder("链接"),
        fifo.result() + " 处理失败：不是普通文件（链接、设备或管道），不予处理" + inFolder("管道"),
        text.result() + " 处理失败：人脸照片不是可读的图片：不是本程序能读取的图片格式" +
            inFolder("文字")})
    EXPECT_NE(log().find(line + "\r\n"), std::string::npos) << line << "\n" << log();
  EXPECT_FALSE(fs::exists(sur));
  EXPECT_TRUE(fs::is_symlink(root / u8Path(linked.folder) / u8Path(kPortraitName)));
  EXPECT_EQ(readFile(secret), "-----BEGIN PRIVATE KEY-----");
  EXPECT_EQ(server.stats().cardRequests, 3);
  LogRecorder direct;
  rows = {textPath(card)};
  CloudCardReader reader(options.service, options.keys);
  StopFlag stop;
  EXPECT_EQ(runBatchRenaming(rows, options, reader, direct, stop).failed, 1);
  EXPECT_EQ(direct.text, "处理失败：不是普通文件（链接、设备或管道），不予处理" +
                             inFolder(linkedCard.folder) + "\r\n");
  EXPECT_EQ(server.stats().cardRequests, 3);
}

// A chain of folders whose path is longer than the system opens, made and removed a level at a
// time (no call takes the whole path), with a portrait at the end.
class DeepFolder {
 public:
  explicit DeepFolder(const fs::path& under) : top_(under / kName) {
    int at = open(under.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < kLevels && at >= 0; ++level) {
      mkdirat(at, kName.c_str(), 0700);
      const int next = openat(at, kName.c_str(), O_RDONLY | O_DIRECTORY);
      close(at);
      at = next;
    }
    if (at < 0) return;
    const int portrait = openat(at, kPortraitName.c_str(), O_WRONLY | O_CREAT, 0600);
    if (portrait >= 0) close(portrait);
    close(at);
  }
  ~DeepFolder() { removeBelow(top_.parent_path().c_str(), 0); }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  static inline const std::string kName = std::string(200, 'd');
  static constexpr int kLevels = 24;  // 24 x 201 bytes: past PATH_MAX (4096)

 private:
  static void removeBelow(const char* path, int parent) {
    const int at = openat(parent == 0 ? AT_FDCWD : parent, path, O_RDONLY | O_DIRECTORY);
    if (at < 0) return;
    removeBelow(kName.c_str(), at);
    unlinkat(at, kPortraitName.c_str(), 0);
    unlinkat(at, kName.c_str(), AT_REMOVEDIR);
    close(at);
  }
  fs::path top_;
};

// A folder the user may not write is named in the preview already, never previewed as "将改名"
// and then failed with a bare "重命名失败". Root may write anywhere but into an immutable folder.
TEST_F(BatchRun, AFolderThatCannotBeWrittenIsRefusedInThePreviewAndTheRun) {
  const Person locked{"只读", kZhang.number, kZhang.name};
  writePerson(root, locked);
  const fs::path folder = root / u8Path(locked.folder);
  const std::string immutable = "chattr +i '" + folder.string() + "' 2>/dev/null";
  const bool asRoot = geteuid() == 0;
  bool readOnly = true;
  if (asRoot) {
    readOnly = std::system(immutable.c_str()) == 0;
  } else {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  if (!readOnly) GTEST_SKIP() << "no way to make a folder that root cannot write here";
  struct Unlock {
    std::string command;
    ~Unlock() {
      if (!command.empty() && std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    }
  } unlock{asRoot ? "chattr -i '" + folder.string() + "' 2>/dev/null" : ""};

  for (const RunMode mode : {RunMode::dryRun, RunMode::changeFiles}) {
    recorder = LogRecorder{};
    options.mode = mode;
    const BatchSummary summary = run();
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(log(), locked.result() + " 处理失败：没有写入权限" + inFolder("只读") + "\r\n");
  }
  if (!asRoot) fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(readFile(folder / u8Path(kPortraitName)), locked.portrait());
  EXPECT_FALSE(fs::exists(sur / u8Path(locked.result() + ".jpg")));
}

// Every folder a clerk counts is in the run: a line and a roster row each, and the total.
TEST_F(BatchRun, EveryPersonFolderIsAccountedFor) {
  writePerson(root, kZhang);
  writeFile(root / u8Path("无证件") / u8Path(kPortraitName), kZhang.portrait());
  writeFile(root / u8Path("其他格式") / u8Path("身份证正面.png"), jpegPicture(60, 40));
  writeFile(root / u8Path("其他格式") / u8Path(kPortraitName), kZhang.portrait());
  writeFile(root / u8Path("空证件") / u8Path(kIdName), "");
  writeFile(root / u8Path("空证件") / u8Path(kPortraitName), kZhang.portrait());
  writeFile(dir.path() / "elsewhere.jpg", jpegPicture(60, 40, "FAKE-ID:" + kLi.number + ":李四\n"));
  writeFile(root / u8Path("证件链接") / u8Path(kPortraitName), kZhang.portrait());
  fs::create_symlink(dir.path() / "elsewhere.jpg", root / u8Path("证件链接") / u8Path(kIdName));
  fs::create_directories(root / u8Path("深"));
  const DeepFolder deep(root / u8Path("深"));

  RosterRecorder roster(recorder, textPath(root));
  options.unopenedFolders.clear();
  rows = listedRows(textPath(root), options.suffix, nullptr, nullptr, &options.unopenedFolders);
  options.listedFolder = textPath(root);
  CloudCardReader reader(options.service, options.keys);
  const BatchSummary summary = runBatchRenaming(rows, options, reader, roster, stop);
  EXPECT_EQ(summary.persons, 6);
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_EQ(summary.failed, 5);
  EXPECT_EQ(server.stats().cardRequests, 1);  // only 张三's card was sent

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"其他格式", "身份证照片的格式与所选的图片后缀不同：身份证正面.png"},
      {"无证件", "文件夹中有人像图，但没有身份证照片"},
      {"空证件", "文件是空的（0 字节）"},
      {"证件链接", "不是普通文件（链接、设备或管道），不予处理"},
  };
  for (const auto& [folder, reason] : expected) {
    EXPECT_NE(log().find("处理失败：" + reason + inFolder(folder) + "\r\n"), std::string::npos)
        << folder << "\n"
        << log();
  }
  const std::string tooDeep = "处理失败：文件夹的路径太长，超出系统的限制，无法打开（文件夹：深";
  EXPECT_NE(log().find(tooDeep), std::string::npos) << log();

  ASSERT_EQ(roster.roster().persons.size(), 6u);
  std::map<std::string, std::string> rosterReasons;
  std::string deepReason;
  for (const RosterPerson& person : roster.roster().persons) {
    const std::string folder = utf8(folderUnderListed(person.folder, textPath(root)));
    (folder.starts_with("深") ? deepReason : rosterReasons[folder]) = utf8(person.reason);
  }
  for (const auto& [folder, reason] : expected) EXPECT_EQ(rosterReasons[folder], reason) << folder;
  EXPECT_EQ(rosterReasons["张三"], "");
  EXPECT_EQ(deepReason, "文件夹的路径太长，超出系统的限制，无法打开");
  for (const char* folder : {"无证件", "其他格式", "空证件", "证件链接"})
    EXPECT_EQ(readFile(root / u8Path(folder) / u8Path(kPortraitName)), kZhang.portrait());
}

// A person's folder swapped for a link to another folder between the reading of its files and
// their renaming: nothing outside the chosen folder is renamed or copied; the run acts on the
// folder it checked, wherever that went, and the undo reaches nothing through the link either.
TEST_F(BatchRun, AFolderSwappedForALinkDuringTheRunLeadsNowhereElse) {
  writePerson(root, kZhang);
  const Person stranger{"外人", "110105198001010016", "李四"};
  const fs::path outside = dir.path() / "outside";
  writeFile(outside / u8Path(kPortraitName), stranger.portrait());
  const fs::path moved = dir.path() / "moved";
  const std::string zhang = u8String(root / u8Path(kZhang.folder)) + kSeparator;
  int swaps = 0;
  options.hooks.beforeChange = [&](const Text& folder) {
    if (utf8(folder) != zhang) return;
    ++swaps;
    fs::rename(root / u8Path(kZhang.folder), moved);
    fs::create_directory_symlink(outside, root / u8Path(kZhang.folder));
  };

  const BatchSummary summary = run();
  EXPECT_EQ(swaps, 1);
  EXPECT_EQ(readFile(outside / u8Path(kPortraitName)), stranger.portrait());
  EXPECT_FALSE(fs::exists(outside / u8Path(kZhang.result() + ".jpg")));
  EXPECT_EQ(readFile(sur / u8Path(kZhang.result() + ".jpg")), kZhang.portrait());
  EXPECT_EQ(readFile(moved / u8Path(kZhang.result() + ".jpg")), kZhang.portrait());
  EXPECT_EQ(summary.succeeded, 1) << log();

  LogRecorder undoLog;
  undoRun(summary.journal, options.dataFolder, undoLog);
  EXPECT_EQ(readFile(outside / u8Path(kPortraitName)), stranger.portrait());
  EXPECT_FALSE(fs::exists(outside / u8Path(kZhang.result() + ".jpg")));
  EXPECT_NE(undoLog.text.find(zhang + kZhang.result() + ".jpg 未撤销："), std::string::npos)
      << undoLog.text;
}

#endif

TEST_F(BatchRun, ACopyThatReplacesAnotherFoldersPortraitIsKeptAndNamed) {
  const Person first{"甲", "11010519491231002X", "张三"};
  writePerson(root, first);
  ASSERT_EQ(run().succeeded, 1);
  // Later, another folder with the same identity and another portrait.
  const Person second{"乙", first.number, first.name};
  root = dir.path() / u8Path("第二批");
  writePerson(root, second);
  const std::string portrait = jpegPicture(16, 16, "another portrait");
  writeFile(root / u8Path(second.folder) / u8Path(kPortraitName), portrait);
  LogRecorder later;
  const BatchSummary summary = run(later);
  ASSERT_EQ(summary.succeeded, 1) << later.text;

  const fs::path copy = sur / u8Path(first.result() + ".jpg");
  EXPECT_EQ(readFile(copy), portrait);
  const std::string prefix = first.result() +
                             " 处理成功（副本文件夹中的同名副本原是从另一个文件夹复制的：" +
                             u8String(dir.path() / u8Path("人员") / u8Path(first.folder)) +
                             kSeparator + "，已替换，旧副本保存在 ";
  ASSERT_TRUE(later.text.starts_with(prefix)) << later.text;
  const std::string kept = later.text.substr(prefix.size(), later.text.find("）") - prefix.size());
  EXPECT_EQ(readFile(u8Path(kept)), first.portrait());

  LogRecorder undoLog;
  EXPECT_EQ(undoRun(summary.journal, options.dataFolder, undoLog).left, 0) << undoLog.text;
  EXPECT_EQ(readFile(copy), first.portrait());
}

}  // namespace
}  // namespace idr::test
