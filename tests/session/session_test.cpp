/*
 * Tests the session a window drives: listing picture folders, previewing a plan, applying a run,
 * undo and redo, card drops, the choice of engine and closing. Each test builds person folders on
 * disk with writePerson, issues commands, pumps the session with runUntil or runUntilIn until a
 * state or condition holds, and then compares the view's snapshot (shown) and its log lines
 * (told). A parameterized suite first drives the session into each of its seven states and checks
 * which commands the snapshot offers, and that every command not offered leaves the state, the
 * pictures, the rows and the log unchanged. The fixture's `held` flag is set where a test must act
 * while a run is still under way, and it is cleared before the session is let go.
 */
#include "session/session.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace idr::test {
namespace {

// ---- Every command in every state -----------------------------------------------------------

struct StateCase {
  // The state that reach() must leave the session in before the commands are tried.
  SessionState state;
  EnabledActions enabled;  // undo, redo and roster where this set-up offers them
};

// Where the session is after the set-up of each state: a listed folder of two persons, a run
// applied when undo is to be offered.
class EveryState : public SessionTest, public ::testing::WithParamInterface<StateCase> {
 protected:
  // Every state starts from the same idle list of two persons under root, so the counts compared
  // later are fixed. The busy cases return as soon as their command is accepted and do not wait,
  // so the work is still running when the test acts.
  void reach(SessionState wanted) {
    writePerson(root, kZhang);
    writePerson(root, kLi);
    ASSERT_TRUE(list(root));
    switch (wanted) {
      case SessionState::idle:
        break;
      case SessionState::listing:
        writePerson(dir.path() / "more", kWang);
        session->listFolders({textPath(dir.path() / "more")});
        break;
      case SessionState::previewing:
        ASSERT_TRUE(session->preview().accepted);
        break;
      case SessionState::planned:
        // Waiting for the preview to finish is what leaves the session in planned rather than
        // previewing.
        ASSERT_TRUE(previewAndWait());
        break;
      case SessionState::applying:
        ASSERT_TRUE(session->apply().accepted);
        break;
      case SessionState::undoing:
        ASSERT_TRUE(applyAndWait());
        // Undo starts only after a finished apply and is not waited on, so the state is still
        // undoing when reach() returns.
        session->undo();
        break;
      case SessionState::closing:
        // `held` keeps the run going, so close() cannot finish at once: it returns false and
        // leaves the session in closing.
        held = true;
        ASSERT_TRUE(session->apply().accepted);
        ASSERT_FALSE(session->close());
        break;
    }
    // An ASSERT inside a helper aborts only the helper, which is why the test wraps its call to
    // reach() in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(state(), wanted);
  }
};

// Each command the snapshot does not offer leaves the session as it was.
TEST_P(EveryState, OffersItsCommandsAndIgnoresTheOthers) {
  const StateCase& wanted = GetParam();
  // Without this wrapper, a failed set-up would let the test go on to check a session in the wrong
  // state.
  ASSERT_NO_FATAL_FAILURE(reach(wanted.state));
  const EnabledActions& enabled = shown().enabled;
  EXPECT_EQ(enabled.list, wanted.enabled.list);
  EXPECT_EQ(enabled.clear, wanted.enabled.clear);
  EXPECT_EQ(enabled.preview, wanted.enabled.preview);
  EXPECT_EQ(enabled.apply, wanted.enabled.apply);
  EXPECT_EQ(enabled.stop, wanted.enabled.stop);
  EXPECT_EQ(enabled.undo, wanted.enabled.undo);
  EXPECT_EQ(enabled.exportRoster, wanted.enabled.exportRoster);

  // These counts are taken before any refused command runs. Each check in `unchanged` carries the
  // command's name, so a failure shows which command changed something.
  const std::size_t pictures = shown().pictures.size();
  const std::size_t rows = shown().rows.size();
  const std::size_t lines = told.lines.size();
  const auto unchanged = [&](const char* command) {
    EXPECT_EQ(state(), wanted.state) << command;
    EXPECT_EQ(shown().pictures.size(), pictures) << command;
    EXPECT_EQ(shown().rows.size(), rows) << command;
    EXPECT_EQ(told.lines.size(), lines) << command;
  };
  if (!enabled.clear) {
    session->clear();
    unchanged("clear");
  }
  if (!enabled.preview) {
    EXPECT_FALSE(session->preview().accepted);
    unchanged("preview");
  }
  if (!enabled.apply) {
    EXPECT_FALSE(session->apply().accepted);
    unchanged("apply");
  }
  if (!enabled.stop) {
    session->stop();
    unchanged("stop");
  }
  if (!enabled.undo) {
    session->undo();
    unchanged("undo");
  }
  if (!enabled.redo) {
    session->redo();
    unchanged("redo");
  }
  if (!enabled.exportRoster) {
    // A refused export must also not create the roster file.
    EXPECT_FALSE(session->exportRoster(textPath(dir.path() / "r.csv"), TableFormat::csv).accepted);
    EXPECT_FALSE(fs::exists(dir.path() / "r.csv"));
    unchanged("roster");
  }
  // Name correction is tested by state rather than by a flag: it is accepted only in planned.
  if (wanted.state != SessionState::planned) {
    EXPECT_FALSE(session->correctName(0, gbk("张三")));
    unchanged("name");
  }
  // The listing state is left out here, because a further listFolders during a listing is not
  // checked by this test.
  if (!enabled.list && wanted.state != SessionState::listing) {
    writePerson(dir.path() / "late", kWang);
    session->listFolders({textPath(dir.path() / "late")});
    unchanged("list");
  }
  // Drops are checked only while closing, because drops during a run are accepted and queued (see
  // DropsDuringARunAreCountedAsWaiting).
  if (wanted.state == SessionState::closing) {
    EXPECT_FALSE(session->dropPictures({textPath(root / u8Path("张三") / u8Path("身份证正面.jpg"))})
                     .accepted);
    unchanged("drop");
  }
  // Whatever the state, the work ends and the session can be let go.
  held = false;
  // Clearing `held` and stopping lets any run end. The wait then holds until no busy state remains
  // and, in closing, until the view has been told it is closed.
  session->stop();
  EXPECT_TRUE(runUntil([&] {
    return state() != SessionState::listing && state() != SessionState::previewing &&
           state() != SessionState::applying && state() != SessionState::undoing &&
           (state() != SessionState::closing || told.closedTold);
  }));
}

// Initializers are positional, in EnabledActions' field order. kFree and kPlanned differ only in
// their last field, and kStoppable sets its fifth field alone.
constexpr EnabledActions kNone{};
constexpr EnabledActions kFree{true, true, true, true, false, false, false, false};
constexpr EnabledActions kPlanned{true, true, true, true, false, false, false, true};
constexpr EnabledActions kStoppable{false, false, false, false, true, false, false, false};

std::string nameOfState(const ::testing::TestParamInfo<StateCase>& info) {
  // The enum's integer value indexes this array, so the names must stay in SessionState's order.
  static const char* const kNames[] = {"idle",     "listing", "previewing", "planned",
                                       "applying", "undoing", "closing"};
  return kNames[static_cast<int>(info.param.state)];
}

// One case for each of the seven states handled in reach()'s switch. The names make each case
// appear as, for example, Session/EveryState.OffersItsCommandsAndIgnoresTheOthers/planned.
INSTANTIATE_TEST_SUITE_P(Session, EveryState,
                         ::testing::Values(StateCase{SessionState::idle, kFree},
                                           StateCase{SessionState::listing, kStoppable},
                                           StateCase{SessionState::previewing, kStoppable},
                                           StateCase{SessionState::planned, kPlanned},
                                           StateCase{SessionState::applying, kStoppable},
                                           StateCase{SessionState::undoing, kNone},
                                           StateCase{SessionState::closing, kNone}),
                         nameOfState);

// ---- Listing --------------------------------------------------------------------------------

TEST_F(SessionTest, ListingStreamsTheFoldersInTurnAndCountsPicturesAndPersons) {
  // Each writePerson call adds two pictures, so folder a holds 4 pictures for 2 persons and folder
  // b holds 2 pictures for 1 person.
  writePerson(root / "a", kZhang);
  writePerson(root / "a", kLi);
  writePerson(root / "b", kWang);
  session->listFolders({textPath(root / "a"), textPath(root / "b")});
  EXPECT_EQ(state(), SessionState::listing);
  ASSERT_TRUE(runUntilIn(SessionState::idle));
  // One line for each listed folder, in the order the folders were given.
  ASSERT_EQ(told.lines.size(), 2u);
  EXPECT_EQ(told.lines[0].text, "已列出 4 张图片，2 人");
  EXPECT_EQ(told.lines[1].text, "已列出 2 张图片，1 人");
  // Folder after folder: the second one's pictures sit on top, none between the first's.
  ASSERT_EQ(shown().pictures.size(), 6u);
  // A folder listed later goes on top, so b's two pictures must be rows 0 and 1 and no other rows.
  for (std::size_t row = 0; row < 6; ++row) {
    const bool second =
        utf8(shown().pictures[row]).find(kSeparator + "b" + kSeparator) != std::string::npos;
    EXPECT_EQ(second, row < 2) << utf8(shown().pictures[row]);
  }
}

TEST_F(SessionTest, AFolderAlreadyListedOrInsideOneIsNotListedAgain) {
  writePerson(root, kZhang);
  writePerson(root, kLi);
  ASSERT_TRUE(list(root));
  // The second list of root and the list of its subfolder are both refused. That gives two
  // "already listed" lines, and the count stays at 4.
  ASSERT_TRUE(list(root));
  ASSERT_TRUE(list(root / u8Path("张三")));
  EXPECT_EQ(shown().pictures.size(), 4u);
  EXPECT_EQ(told.linesHolding("已在列表中，未重复列出："), 2);
  // Another suffix is another listing of the same folder.
  writeFile(root / u8Path("张三") / u8Path("扫描.png"), "png");
  // Changing the suffix to .png makes root listable again, and only the one .png is added: 4 + 1 =
  // 5.
  options.suffix = ".png";
  session->setOptions(options);
  ASSERT_TRUE(list(root));
  EXPECT_EQ(shown().pictures.size(), 5u);
  // Once cleared, a folder is listed afresh.
  session->clear();
  options.suffix = ".jpg";
  session->setOptions(options);
  ASSERT_TRUE(list(root));
  EXPECT_EQ(shown().pictures.size(), 4u);
}

TEST_F(SessionTest, AStopEndsTheListingAndThoseWaiting) {
  // Forty persons make the first listing long enough that the stop arrives while it is still
  // running; the "next" folder is waiting behind it.
  for (int i = 0; i < 40; ++i) writePerson(root / std::to_string(i), kZhang);
  writePerson(dir.path() / "next", kLi);
  session->listFolders({textPath(root), textPath(dir.path() / "next")});
  session->stop();
  // The stop button goes off as soon as stop() is called, before the session reaches idle.
  EXPECT_FALSE(shown().enabled.stop);
  ASSERT_TRUE(runUntilIn(SessionState::idle));
  // Only the first folder reports a line, and none of next's pictures is shown.
  EXPECT_EQ(told.linesHolding("已列出"), 1);
  for (const Text& picture : shown().pictures)
    EXPECT_EQ(utf8(picture).find("next"), std::string::npos) << utf8(picture);
}

// ---- Plan table -----------------------------------------------------------------------------

TEST_F(SessionTest, ANewPreviewReplacesTheTableOfTheRunBefore) {
  writePerson(root / u8Path("一"), kZhang);
  writePerson(root / u8Path("一"), kLi);
  ASSERT_TRUE(list(root / u8Path("一")));
  ASSERT_TRUE(applyAndWait());
  // The first run renamed both persons; the second preview must not keep these outcomes.
  ASSERT_EQ(rowStatuses(), (std::vector<std::string>{"已改名", "已改名"}));

  writePerson(root / u8Path("二"), kWang);
  ASSERT_TRUE(list(root / u8Path("二")));
  ASSERT_TRUE(previewAndWait());
  // Every person once, as the new preview reads them: the portraits renamed by the run are only
  // copied again, and none of the old outcomes is left.
  ASSERT_EQ(shown().rows.size(), 3u);
  // All three rows are planned again, including the two persons renamed by the first run.
  for (const std::string& status : rowStatuses()) EXPECT_EQ(status, "将改名");
  EXPECT_EQ(state(), SessionState::planned);
}

TEST_F(SessionTest, RowsNameTheFolderUnderTheListedOneAndTheWholeNewName) {
  writePerson(root / u8Path("街道"), kZhang);
  ASSERT_TRUE(list(root));
  ASSERT_TRUE(previewAndWait());
  ASSERT_EQ(shown().rows.size(), 1u);
  const PlanRow& row = shown().rows[0];
  // A row's folder is the person's folder relative to the listed folder. The new name is number,
  // dash, name, followed by the card's suffix.
  EXPECT_EQ(utf8(row.folder), "街道" + kSeparator + "张三");
  EXPECT_EQ(utf8(row.newName), "11010519491231002X-张三.jpg");
  EXPECT_EQ(row.card, textPath(root / u8Path("街道") / u8Path("张三") / u8Path("身份证正面.jpg")));
  // With a second folder listed, each row names the listed folder it is under.
  writePerson(dir.path() / u8Path("二组"), kLi);
  ASSERT_TRUE(list(dir.path() / u8Path("二组")));
  ASSERT_TRUE(previewAndWait());
  std::vector<std::string> folders;
  for (const PlanRow& planned : shown().rows) folders.push_back(utf8(planned.folder));
  std::sort(folders.begin(), folders.end());
  // With two listed folders, each row also starts with its listed folder's own name, so the first
  // row becomes root, then 街道, then 张三.
  EXPECT_EQ(folders, (std::vector<std::string>{"root" + kSeparator + "街道" + kSeparator + "张三",
                                               "二组" + kSeparator + "李四"}));
}

TEST_F(SessionTest, ATypedNameFollowsTheRunsRuleAndIsApplied) {
  writePerson(root, {"张三", "11010519491231002X", "模糊"});
  ASSERT_TRUE(list(root));
  // Correction needs a plan, so it is refused before any preview.
  EXPECT_FALSE(session->correctName(0, gbk("张三")));  // no plan yet
  ASSERT_TRUE(previewAndWait());
  ASSERT_TRUE(shown().rows[0].nameEditable);
  const PlanRow before = shown().rows[0];
  // Each refused name (a relative path part, an embedded separator, an empty name, blanks only)
  // leaves the row's new name as it was.
  for (const char* refused : {"../张三", "张三/李四", "", "   "}) {
    EXPECT_FALSE(session->correctName(0, gbk(refused))) << refused;
    EXPECT_EQ(shown().rows[0].newName, before.newName) << refused;
  }
  // Surrounding blanks are trimmed, and the corrected row is marked as confirmed by hand.
  ASSERT_TRUE(session->correctName(0, gbk(" 张三 ")));
  EXPECT_EQ(utf8(shown().rows[0].newName), "11010519491231002X-张三.jpg");
  EXPECT_EQ(utf8(shown().rows[0].status), "将改名（人工确认）");
  EXPECT_FALSE(shown().rows[0].failed);
  // The order and separator are the preview's.
  ASSERT_TRUE(applyAndWait());
  EXPECT_TRUE(fs::exists(root / u8Path("张三") / u8Path("11010519491231002X-张三.jpg")));
  // The run's log line carries the same hand-confirmed mark.
  EXPECT_EQ(told.linesHolding("11010519491231002X-张三 处理成功（人工确认）"), 1);
}

// ---- Runs -----------------------------------------------------------------------------------

TEST_F(SessionTest, AStoppedRunSaysInOneLineWhoWasNotReachedAndNoCardIsBeingRead) {
  // Six persons with a held run: the stop must come while cards are still being read.
  for (int i = 0; i < 6; ++i)
    writePerson(root / std::to_string(i), {"p", "11010519491231002X", "张三"});
  ASSERT_TRUE(list(root));
  held = true;
  ASSERT_TRUE(session->apply().accepted);
  // The wait ends once the status shows that reading is under way, so the stop interrupts a
  // running read.
  ASSERT_TRUE(runUntil(
      [&] { return shown().status.shown && shown().status.words == gbk("识别中 请等待"); }));
  session->stop();
  EXPECT_EQ(utf8(shown().progress.words), "正在停止…");
  ASSERT_TRUE(runUntilIn(SessionState::idle));
  // Two lines mention the unprocessed persons: one naming all six, and the summary's count.
  EXPECT_EQ(told.linesHolding("未处理"), 2);  // the line and the summary's count
  EXPECT_EQ(told.linesHolding("未处理 6 人：运行已停止"), 1);
  EXPECT_FALSE(shown().status.shown);
  // None of the six was processed, so the progress reads 0 of 6.
  EXPECT_EQ(utf8(shown().progress.words), "已停止 0 / 6 人");
  // The table still names each of them.
  EXPECT_EQ(shown().rows.size(), 6u);
}

TEST_F(SessionTest, RunsSayTheirEngineAndEndWithTheCountsOfPersons) {
  writePerson(root, kZhang);
  // 李四's card picture carries no identity, so that person fails while 张三 is renamed. This gives
  // the summary "2 persons, 1 renamed, 1 failed".
  writeFile(root / u8Path("李四") / u8Path("身份证正面.jpg"), jpegPicture(40, 30));
  writeFile(root / u8Path("李四") / u8Path("人脸.jpg"), jpegPicture(16, 16));
  ASSERT_TRUE(list(root));
  ASSERT_TRUE(applyAndWait());
  EXPECT_EQ(told.lines[1].text, "开始：离线识别（本机）");
  // It reads one card per core, whatever the request limit of the service says.
  EXPECT_EQ(session->runOptions().readAheadWorkers,
            static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  const ToldView::Line& last = told.lines.back();
  // rfind with position 0 tests for a prefix: the text after 用时 is a duration and varies.
  EXPECT_EQ(last.text.rfind("共 2 人，已改名 1，失败 1，用时 ", 0), 0u) << last.text;
  EXPECT_NE(last.text.find("；副本在 "), std::string::npos) << last.text;
  // The undo is the window's button: the command line's is not named.
  EXPECT_EQ(last.text.find("idcard-renamer undo"), std::string::npos) << last.text;
  // The summary line takes the failed kind whenever any person failed.
  EXPECT_EQ(last.kind, LogKind::failed);
  // A failure names the person's folder under the listed one.
  EXPECT_EQ(told.linesHolding("（文件夹：李四）"), 1);
}

// ---- Engine ---------------------------------------------------------------------------------

TEST(EngineChoice, TheNamedEngineThenTheKeysThenTheSavedOneThenTheMachine) {
  const KeyPair none;
  const KeyPair both{"a", "s"};
  const KeyPair half{"a", ""};
  struct Case {
    EngineChoice choice;
    KeyPair keys;
    OfflineOffer offline;
    CardEngine engine;
  };
  // The cases trace the order of the rules. A named engine wins. Without one, a whole key pair
  // gives cloud and a half pair gives offline, unless the third field is set; with no keys and no
  // offline offer, the result is cloud.
  const Case cases[] = {
      {{CardEngine::offline, std::nullopt, true}, both, OfflineOffer::offered, CardEngine::offline},
      {{CardEngine::cloud, std::nullopt, false}, none, OfflineOffer::offered, CardEngine::cloud},
      {{}, both, OfflineOffer::offered, CardEngine::cloud},
      {{}, half, OfflineOffer::offered, CardEngine::offline},
      // A key box emptied after a whole pair was typed asks for its key: no quiet switch.
      {{std::nullopt, std::nullopt, true}, half, OfflineOffer::offered, CardEngine::cloud},
      {{std::nullopt, CardEngine::cloud, false}, none, OfflineOffer::offered, CardEngine::cloud},
      {{std::nullopt, CardEngine::offline, false},
       none,
       OfflineOffer::notOffered,
       CardEngine::cloud},
      {{}, none, OfflineOffer::notOffered, CardEngine::cloud},
  };
  for (const Case& c : cases) {
    // The keys are printed because several cases differ only in their keys.
    EXPECT_EQ(chooseEngine(c.choice, c.keys, c.offline), c.engine)
        << "keys " << c.keys.apiKey.str() << "/" << c.keys.secretKey.str();
  }
}

TEST(EngineChoice, AnEngineOnThisMachineReadsOneCardPerCore) {
  RunOptions options;
  options.engine = CardEngine::offline;
  setReadsAtOnce(options);
  // hardware_concurrency may return 0, so the count is at least 1.
  EXPECT_EQ(options.readAheadWorkers,
            static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  options.engine = CardEngine::cloud;
  setReadsAtOnce(options);
  // For cloud, the count is left at 0.
  EXPECT_EQ(options.readAheadWorkers, 0);  // from the request limit
}

TEST_F(SessionTest, EmptyingAKeyBoxKeepsTheServiceAndTheRunAsksForTheKey) {
  writePerson(root, kZhang);
  ASSERT_TRUE(list(root));
  // With no keys, the engine shown is the offline one.
  EXPECT_EQ(shown().engine, CardEngine::offline);
  options.keys = {gbk("api"), gbk("secret")};
  session->setOptions(options);
  EXPECT_EQ(shown().engine, CardEngine::cloud);
  options.keys.secretKey = {};
  session->setOptions(options);
  // An emptied secret keeps cloud. The preview is then refused with a message naming the missing
  // Secret, and the session stays idle.
  EXPECT_EQ(shown().engine, CardEngine::cloud);
  const CommandAnswer answer = session->preview();
  EXPECT_FALSE(answer.accepted);
  EXPECT_NE(utf8(answer.message).find("Secret"), std::string::npos) << utf8(answer.message);
  EXPECT_EQ(state(), SessionState::idle);
  // Chosen by hand, the engine on this machine reads without keys.
  session->chooseEngine(CardEngine::offline);
  EXPECT_TRUE(previewAndWait());
  EXPECT_TRUE(session->engineChosenByHand());
}

// ---- Drops ----------------------------------------------------------------------------------

TEST_F(SessionTest, AFailedDropEmptiesTheClipboardAndSaysSo) {
  const fs::path card = dir.path() / "card.jpg";
  const fs::path other = dir.path() / "other.jpg";
  // The card picture carries the fake identity marker, and `other` carries none, so the first drop
  // is read and the second fails.
  writeFile(card, jpegPicture(40, 30, "FAKE-ID:" + kZhang.number + ":" + kZhang.name + "\n"));
  writeFile(other, jpegPicture(40, 30));
  session->chooseEngine(CardEngine::offline);
  ASSERT_TRUE(session->dropPictures({textPath(card)}).accepted);
  ASSERT_TRUE(runUntil([&] { return told.clipboard.size() == 1; }));
  // The clipboard text starts with the expected result; anything after it is not checked.
  EXPECT_EQ(told.clipboard[0].rfind(kZhang.result(), 0), 0u);
  ASSERT_TRUE(session->dropPictures({textPath(other)}).accepted);
  ASSERT_TRUE(runUntil([&] { return told.clipboard.size() == 2; }));
  // A failed drop replaces the clipboard with an empty string instead of leaving the earlier
  // result.
  EXPECT_EQ(told.clipboard[1], "");
  EXPECT_EQ(told.linesHolding("拖放的图片未能识别，剪贴板已清空：照片不是身份证"), 1);
  EXPECT_EQ(told.lines.back().kind, LogKind::failed);
}

TEST_F(SessionTest, DropsDuringARunAreCountedAsWaiting) {
  writePerson(root, kZhang);
  ASSERT_TRUE(list(root));
  held = true;
  ASSERT_TRUE(session->apply().accepted);
  ASSERT_TRUE(
      session->dropPictures({textPath(root / u8Path("张三") / u8Path("身份证正面.jpg"))}).accepted);
  // A drop while the held run is under way is accepted but counted as waiting. The count returns
  // to 0 once the run has ended.
  EXPECT_EQ(shown().queuedDrops, 1);
  held = false;
  ASSERT_TRUE(runUntilIn(SessionState::idle));
  EXPECT_EQ(shown().queuedDrops, 0);
  // Half a pair of keys is a mistake to be told, not a reason to use another pair.
  options.keys = {gbk("api"), {}};
  session->setOptions(options);
  const CommandAnswer half =
      session->dropPictures({textPath(root / u8Path("张三") / u8Path("身份证正面.jpg"))});
  EXPECT_FALSE(half.accepted);
  EXPECT_FALSE(half.message.empty());
}

// ---- Undo and redo --------------------------------------------------------------------------

TEST_F(SessionTest, UndoAndRedoNameTheRunAndCountPersons) {
  writePerson(root, kZhang);
  writePerson(root, kLi);
  ASSERT_TRUE(list(root));
  EXPECT_FALSE(shown().undo.has_value());
  ASSERT_TRUE(applyAndWait());
  ASSERT_TRUE(shown().undo.has_value());
  EXPECT_FALSE(shown().redo.has_value());
  // The undo question names the listed folder and the number of persons in the run.
  const std::string question = utf8(shown().undo->question);
  EXPECT_NE(question.find(u8String(root)), std::string::npos) << question;
  EXPECT_NE(question.find("这 2 人"), std::string::npos) << question;
  EXPECT_NE(utf8(shown().undo->tip).find("共 2 人"), std::string::npos);

  session->undo();
  EXPECT_EQ(state(), SessionState::undoing);
  ASSERT_TRUE(runUntilIn(SessionState::idle));
  EXPECT_TRUE(fs::exists(root / u8Path("张三") / u8Path("人脸.jpg")));
  // Two persons with two pictures each give 4 undone items.
  EXPECT_EQ(told.lines.back().text, "撤销完成：已撤销 4 项，保留 0 项");
  // The list shows the names given back.
  EXPECT_EQ(std::count(shown().pictures.begin(), shown().pictures.end(),
                       textPath(root / u8Path("张三") / u8Path("人脸.jpg"))),
            1);
  ASSERT_TRUE(shown().redo.has_value());
  EXPECT_FALSE(shown().undo.has_value());
  EXPECT_NE(utf8(shown().redo->question).find("这 2 人"), std::string::npos);

  session->redo();
  ASSERT_TRUE(runUntilIn(SessionState::idle));
  // Redo renames the same 4 items, and the original face picture name is gone again.
  EXPECT_EQ(told.lines.back().text, "重做完成：已重做 4 项，保留 0 项");
  EXPECT_TRUE(fs::exists(root / u8Path("张三") / u8Path("11010519491231002X-张三.jpg")));
  EXPECT_FALSE(fs::exists(root / u8Path("张三") / u8Path("人脸.jpg")));
  // And the redone run can be undone again, also after a restart.
  open();
  ASSERT_TRUE(shown().undo.has_value());
  EXPECT_FALSE(shown().redo.has_value());
  session->undo();
  ASSERT_TRUE(runUntilIn(SessionState::idle));
  EXPECT_TRUE(fs::exists(root / u8Path("李四") / u8Path("人脸.jpg")));
}

// ---- Close ----------------------------------------------------------------------------------

TEST_F(SessionTest, CloseWaitsForTheWorkToStopAndThenLetsTheViewGo) {
  // With nothing under way, close() succeeds at once; open() then starts a new session for the
  // rest of the test.
  EXPECT_TRUE(session->close());  // nothing under way
  open();
  writePerson(root, kZhang);
  writePerson(root, kLi);
  ASSERT_TRUE(list(root));
  held = true;
  ASSERT_TRUE(session->apply().accepted);
  // With a run held, close() returns false, and the progress shows that stopping comes first, then
  // closing.
  EXPECT_FALSE(session->close());
  EXPECT_EQ(utf8(shown().progress.words), "正在停止，随后关闭…");
  EXPECT_FALSE(told.closedTold);
  // The view is told it is closed only after the run has stopped, and the state stays closing.
  ASSERT_TRUE(runUntil([&] { return told.closedTold; }));
  EXPECT_EQ(state(), SessionState::closing);
  // Every person has their line before the view goes; nobody was renamed half.
  EXPECT_EQ(told.linesHolding("未处理 2 人"), 1);
  // The two unreached persons get their line, and the face picture keeps its old name.
  EXPECT_TRUE(fs::exists(root / u8Path("张三") / u8Path("人脸.jpg")));
}

}  // namespace
}  // namespace idr::test
