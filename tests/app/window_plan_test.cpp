/*
 * Drives the main window through its widgets to check how the engine is chosen, how a preview plan
 * is built, kept, dropped and applied, and how undo and redo, roster export, shortcuts, accessible
 * names and folder listing behave. WindowPlanTest registers MarkerReader as the offline engine, so
 * offline reads land in offlineReads while cloud card requests land in the server's stats;
 * comparing the two counters shows which engine did the work. Most tests list the person tree,
 * type keys, then click a button and wait, because runs finish asynchronously. WindowRosterTest
 * replaces the roster file chooser with one that records the start paths and filters it was given
 * and returns a preset answer.
 */
#include <atomic>
#include <memory>
#include <string>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>
#include <gtest/gtest.h>

#include "app/log_view.h"
#include "app/picture_list_model.h"
#include "app/picture_preview.h"
#include "app/run_plan_model.h"
#include "app/text_conversion.h"
#include "fake_key_store.h"
#include "fake_ocr_server.h"
#include "marker_reading.h"
#include "open_window.h"
#include "person_tree.h"
#include "temp_dir.h"
#include "window_test_helpers.h"

namespace idr::test {
namespace {

// An offline engine that is installed and reads the identity written into the stand-in photos;
// a name written as "模糊" is one it is not sure of. Counts its reads.
class MarkerReader final : public CardReader {
 public:
  // Stores a reference, not a copy, so the fixture's counter must outlive every reader the factory
  // hands out.
  explicit MarkerReader(std::atomic<int>& reads) : reads_(reads) {}
  // The stop flag is ignored; each call bumps the shared count and returns whatever markerReading
  // takes from the picture bytes.
  CardReading read(const Bytes& picture, const StopFlag&) override {
    ++reads_;
    return markerReading(picture);
  }

 private:
  std::atomic<int>& reads_;
};

// The window as the program builds it on a machine with the offline engine installed and no keys
// in the keyring, against the stand-in service.
class WindowPlanTest : public OpenWindow {
 protected:
  // Only the offline slot is set here; the factory captures this and builds a new MarkerReader per
  // call, and all of them share offlineReads.
  void addServices(WindowServices& services) override {
    services.engines[CardEngine::offline] = [this](const RunOptions&,
                                                   const std::shared_ptr<TokenCache>&) {
      return std::make_unique<MarkerReader>(offlineReads);
    };
  }

  // keyClicks sends real key events, as typing would, unlike setText; the first test relies on
  // this typing switching the engine box to the cloud entry.
  void typeKeys() {
    QTest::keyClicks(at<QLineEdit>("apiKeyEdit"), "typed-api");
    QTest::keyClicks(at<QLineEdit>("secretKeyEdit"), "typed-secret");
  }
  void click(const char* button) { QTest::mouseClick(at<QPushButton>(button), Qt::LeftButton); }
  // Callers ASSERT the result so that a run that never ends within the wait stops the test instead
  // of checking a half-finished state.
  bool runAndWait(const char* button) {
    click(button);
    return waitForRunEnd();
  }
  // Counts matching lines, not matches: a line that holds the words twice still adds one.
  int logLinesContaining(const QString& words) {
    int count = 0;
    for (const QString& line : window->log().lines()) count += line.contains(words) ? 1 : 0;
    return count;
  }

  // Zero after a run means no card went to the offline engine.
  std::atomic<int> offlineReads{0};
};

TEST_F(WindowPlanTest, TypedKeysSendRunsAndDropsToTheServiceUnlessTheUserChoseOffline) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310038", "李四");
  listTree();
  auto* engine = at<QComboBox>("engineCombo");
  EXPECT_EQ(engine->currentIndex(), 1);  // nothing in the keyring: the engine on this machine

  typeKeys();
  // Filling both key boxes moves the box from the local engine at 1 to the cloud entry at 0.
  EXPECT_EQ(engine->currentIndex(), 0);
  ASSERT_TRUE(runAndWait("startButton"));
  // Two persons, one card request each.
  EXPECT_EQ(server.stats().cardRequests, 2);
  EXPECT_EQ(offlineReads, 0);
  EXPECT_TRUE(window->log().lines().contains("开始：百度云端识别，每秒请求数 2"));
  // The portrait is renamed after the card: number, the default "-" separator, then the name.
  EXPECT_TRUE(fs::exists(tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg")));

  const fs::path photo = work.path() / "card.jpg";
  // A file dropped on the window is read on its own, outside any run, which brings the card
  // requests to three.
  writeIdCardPhoto(photo, "110105198001010016", "王五");
  ASSERT_TRUE(dropFile(*window, photo));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.stats().cardRequests == 3; }, kWaitMs));
  EXPECT_EQ(offlineReads, 0);

  // A choice made in this session outweighs the keys.
  engine->activated(1);
  // activated(1) is emitted by hand as a user's pick would emit it, since setCurrentIndex alone
  // does not emit activated; the window treats activated as a choice made in this session.
  engine->setCurrentIndex(1);
  ASSERT_TRUE(dropFile(*window, photo));
  // The same photo now goes to the offline engine: one offline read, while the cloud count stays
  // at 3.
  ASSERT_TRUE(QTest::qWaitFor([&] { return offlineReads == 1; }, kWaitMs));
  EXPECT_EQ(server.stats().cardRequests, 3);
  EXPECT_EQ(window->engine(), CardEngine::offline);
}

TEST_F(WindowPlanTest, TheTypedRequestLimitPacesTheRun) {
  const char* const numbers[] = {"11010519491231002X", "110105194912310038", "110105198001010016"};
  for (int i = 0; i < 3; ++i)
    addPerson("p" + std::to_string(i), numbers[i], "人" + std::to_string(i));
  listTree();
  typeKeys();
  // The account allows one card request per second; more are refused with error 18.
  server.setQpsLimit(1);
  at<QSpinBox>("qpsSpin")->setValue(1);
  ASSERT_TRUE(runAndWait("startButton"));
  EXPECT_TRUE(window->log().lines().contains("开始：百度云端识别，每秒请求数 1"));
  EXPECT_EQ(server.stats().cardRequests, 3);
  // No refusal from the server shows the three requests were spaced to the typed limit of 1 per
  // second.
  EXPECT_EQ(server.stats().qpsRefusals, 0);
}

TEST_F(WindowPlanTest, StartAppliesThePreviewWithoutReadingTheCardsAgain) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310038", "李四");
  addPerson("王五", "110105198001010016", "王五");
  listTree();
  typeKeys();
  ASSERT_TRUE(runAndWait("previewButton"));
  // The preview reads each of the three cards once.
  EXPECT_EQ(server.stats().cardRequests, 3);
  ASSERT_TRUE(window->hasPlan());

  // A card that changed since the preview is read again; the others come from the plan.
  writeIdCardPhoto(tree.path() / u8Path("王五") / u8Path("身份证正面.jpg"), "110105198001010024",
                   "王六");
  ASSERT_TRUE(runAndWait("startButton"));
  // Only the rewritten card is read again: 3 from the preview plus 1 makes 4.
  EXPECT_EQ(server.stats().cardRequests, 4);
  EXPECT_EQ(readFile(tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg")),
            jpegPicture(16, 16, "portrait of 张三"));
  EXPECT_EQ(readFile(tree.path() / u8Path("李四") / u8Path("110105194912310038-李四.jpg")),
            jpegPicture(16, 16, "portrait of 李四"));
  // The new name follows the changed card's number and name, while the portrait is still the one
  // in folder 王五.
  EXPECT_EQ(readFile(tree.path() / u8Path("王五") / u8Path("110105198001010024-王六.jpg")),
            jpegPicture(16, 16, "portrait of 王五"));
  // Applying the plan uses it up.
  EXPECT_FALSE(window->hasPlan());
}

TEST_F(WindowPlanTest, ChangingAnOptionOrTheListDropsThePlan) {
  addPerson("张三", "11010519491231002X", "张三");
  listTree();
  typeKeys();
  ASSERT_TRUE(runAndWait("previewButton"));
  ASSERT_TRUE(window->hasPlan());
  // keyClicks appends, so the separator becomes "-_", which is why the new name further down reads
  // "11010519491231002X-_张三.jpg".
  QTest::keyClicks(at<QLineEdit>("separatorEdit"), "_");
  EXPECT_FALSE(window->hasPlan());
  EXPECT_EQ(window->runPlan().rowCount(), 0);
  ASSERT_TRUE(runAndWait("startButton"));
  // One request from the preview plus one fresh read after the plan was dropped makes 2.
  EXPECT_EQ(server.stats().cardRequests, 2);  // read again, and renamed as the options say now
  EXPECT_TRUE(fs::exists(tree.path() / u8Path("张三") / u8Path("11010519491231002X-_张三.jpg")));

  ASSERT_TRUE(runAndWait("previewButton"));
  ASSERT_TRUE(window->hasPlan());
  // The same folder again lists nothing new and leaves the plan; another one drops it.
  listTree();
  EXPECT_TRUE(window->hasPlan());
  writeIdCardPhoto(work.path() / u8Path("更多") / u8Path("身份证正面.jpg"), "110105194912310038",
                   "李四");
  // Listing a folder that was not listed before changes the list, so the plan no longer matches
  // it.
  window->listFolders({utf8(work.path() / u8Path("更多"))}, utf8(work.path()));
  ASSERT_TRUE(waitForListing());
  EXPECT_FALSE(window->hasPlan());
  ASSERT_TRUE(runAndWait("previewButton"));
  // Clearing the list also drops a plan built from it.
  click("clearListButton");
  EXPECT_FALSE(window->hasPlan());
  EXPECT_EQ(window->pictureList().count(), 0);
}

TEST_F(WindowPlanTest, AFolderListedTwiceIsListedOnceAndGivesOneOutcomePerPerson) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310038", "李四");
  listTree();
  listTree();
  // Two persons with a card and a portrait each give 4 pictures; the second listing adds none.
  ASSERT_EQ(window->pictureList().count(), 4);
  // The second listing writes only the notice that the folder is already listed, with native
  // separators.
  EXPECT_EQ(window->log().lines(), (QStringList{QStringLiteral("已列出 4 张图片，2 人"),
                                                QStringLiteral("已在列表中，未重复列出：") +
                                                    QDir::toNativeSeparators(utf8(tree.path()))}));
  typeKeys();
  ASSERT_TRUE(runAndWait("startButton"));
  // One request per person despite the double listing, and no person fails for being seen twice.
  EXPECT_EQ(server.stats().cardRequests, 2);
  EXPECT_EQ(logLinesContaining(QStringLiteral("处理失败")), 0)
      << window->log().plainText().toStdString();
  EXPECT_EQ(logLinesContaining(QStringLiteral("处理成功")), 2);
  EXPECT_TRUE(window->log().lines().last().startsWith(QStringLiteral("共 2 人，已改名 2")));
}

TEST_F(WindowPlanTest, ANameInDoubtTypedIntoThePlanIsAppliedAndMarkedAsConfirmed) {
  addPerson("张三", "11010519491231002X", "模糊");
  listTree();
  // With no keys and the offline engine installed, the window starts on the offline engine.
  ASSERT_EQ(window->engine(), CardEngine::offline);
  ASSERT_TRUE(runAndWait("previewButton"));
  ASSERT_EQ(offlineReads, 1);
  auto* table = at<QTableView>("planTable");
  QAbstractItemModel* shown = table->model();
  ASSERT_EQ(shown->rowCount(), 1);
  const QModelIndex name = shown->index(0, RunPlanModel::name);
  EXPECT_TRUE(
      shown->data(shown->index(0, RunPlanModel::status)).toString().contains("姓名需人工确认"));
  // Only the name cell can be edited; the card path stays fixed.
  ASSERT_TRUE(shown->flags(name) & Qt::ItemIsEditable);
  EXPECT_FALSE(shown->flags(shown->index(0, RunPlanModel::card)) & Qt::ItemIsEditable);
  // What is no name is refused and the row stays as it was.
  EXPECT_FALSE(shown->setData(name, QStringLiteral("../张三")));
  // A plain name is accepted and the new file name is built from it at once.
  EXPECT_TRUE(shown->setData(name, QStringLiteral("张三")));
  EXPECT_EQ(shown->data(shown->index(0, RunPlanModel::newName)).toString(),
            "11010519491231002X-张三.jpg");

  ASSERT_TRUE(runAndWait("startButton"));
  // Start applies the edited plan without reading the card again, so the count stays at 1.
  EXPECT_EQ(offlineReads, 1);
  // The log marks the row as confirmed by hand.
  EXPECT_EQ(logLinesContaining(QStringLiteral("11010519491231002X-张三 处理成功（人工确认）")), 1)
      << window->log().plainText().toStdString();
  EXPECT_EQ(readFile(tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg")),
            jpegPicture(16, 16, "portrait of 张三"));
}

// After a run, a second folder and a preview, the table holds the new preview alone: one row
// per person, under the folder listed, with the whole new name, and a click shows the card.
TEST_F(WindowPlanTest, APreviewAfterARunShowsItsOwnPlanAndARowShowsItsCard) {
  addPerson("一/张三", "11010519491231002X", "张三");
  addPerson("一/李四", "110105194912310038", "李四");
  // Only folder 一 is listed here, with work as the second argument.
  window->listFolders({utf8(tree.path() / u8Path("一"))}, utf8(work.path()));
  ASSERT_TRUE(waitForListing());
  ASSERT_TRUE(runAndWait("startButton"));
  // After the run the plan table holds that run's two outcomes.
  ASSERT_EQ(window->runPlan().rowCount(), 2);

  addPerson("二/王五", "110105198001010016", "王五");
  window->listFolders({utf8(tree.path() / u8Path("二"))}, utf8(work.path()));
  ASSERT_TRUE(waitForListing());
  ASSERT_TRUE(runAndWait("previewButton"));
  QAbstractItemModel* table = at<QTableView>("planTable")->model();
  // Both folders stay listed, so the preview covers three persons; had the run's two rows been
  // kept as well, there would be 5.
  ASSERT_EQ(table->rowCount(), 3);
  QStringList folders;
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(table->index(row, RunPlanModel::status).data().toString(), "将改名");
    folders << table->index(row, RunPlanModel::folder).data().toString();
  }
  // Sorted because the test does not rely on the order of the rows.
  folders.sort();
  // Two folders are listed: each row says which one it is under.
  const QString wangFolder = QDir::toNativeSeparators(QStringLiteral("二/王五"));
  EXPECT_EQ(folders,
            (QStringList{QDir::toNativeSeparators(QStringLiteral("一/张三")),
                         QDir::toNativeSeparators(QStringLiteral("一/李四")), wangFolder}));
  // Finds the 王五 row by its folder; the ASSERT_LT below stops the test if no row matched, before
  // the index is used.
  int wang = 0;
  while (wang < 3 && table->index(wang, RunPlanModel::folder).data().toString() != wangFolder)
    ++wang;
  ASSERT_LT(wang, 3);
  EXPECT_EQ(table->index(wang, RunPlanModel::newName).data().toString(),
            "110105198001010016-王五.jpg");

  auto* view = at<QTableView>("planTable");
  // Clicks the centre of the name cell in that row, which should load that person's card into the
  // preview.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(table->index(wang, RunPlanModel::name)).center());
  EXPECT_EQ(at<PicturePreview>("previewPicture")->picture().str(),
            readFile(tree.path() / u8Path("二") / u8Path("王五") / u8Path("身份证正面.jpg")));
}

// A key box emptied after the keys chose the service is a missing key, never another engine.
TEST_F(WindowPlanTest, EmptyingAKeyBoxKeepsTheServiceAndAsksForTheKey) {
  addPerson("张三", "11010519491231002X", "张三");
  listTree();
  auto* engine = at<QComboBox>("engineCombo");
  typeKeys();
  ASSERT_EQ(engine->currentIndex(), 0);
  // Clearing one box after the keys chose the cloud leaves a half pair.
  at<QLineEdit>("secretKeyEdit")->clear();
  EXPECT_EQ(engine->currentIndex(), 0);
  click("previewButton");
  // The preview is refused outright rather than started.
  EXPECT_FALSE(window->runUnderWay());
  // A single message, and it names the missing Secret Key.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("Secret Key")) << messages[0].toStdString();
  // Refused means refused: no card goes to the offline engine instead.
  EXPECT_EQ(offlineReads, 0);
}

TEST_F(WindowPlanTest, AfterARunTheListShowsTheNewNamesAndThePlanEachOutcome) {
  addPerson("张三", "11010519491231002X", "张三");
  // 李四 gets a card but no portrait, so that person fails.
  writeIdCardPhoto(tree.path() / u8Path("李四") / u8Path("身份证正面.jpg"), "110105194912310038",
                   "李四");
  listTree();
  typeKeys();
  ASSERT_TRUE(runAndWait("startButton"));

  const std::vector<Text> rows = window->pictureList().paths();
  const QString renamed =
      utf8(tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg"));
  // The list now holds the renamed portrait's path and no longer the old one.
  EXPECT_NE(std::find(rows.begin(), rows.end(), fromQString(renamed)), rows.end());
  EXPECT_EQ(std::find(rows.begin(), rows.end(),
                      fromQString(utf8(tree.path() / u8Path("张三") / u8Path("人脸.jpg")))),
            rows.end());

  const RunPlanModel& plan = window->runPlan();
  // One row per person, success or failure.
  ASSERT_EQ(plan.rowCount(), 2);
  QStringList statuses;
  for (const PlannedRename& row : plan.rows()) statuses << row.status;
  EXPECT_TRUE(statuses.contains("已改名")) << statuses.join('|').toStdString();
  // With failures only, the one failed row is left, and its first column names 李四.
  at<QCheckBox>("failuresOnlyBox")->setChecked(true);
  ASSERT_EQ(at<QTableView>("planTable")->model()->rowCount(), 1);
  EXPECT_TRUE(at<QTableView>("planTable")->model()->index(0, 0).data().toString().contains("李四"));

  // Arrow keys move through the list and the preview follows.
  auto* list = at<QTreeView>("pictureList");
  auto* preview = at<PicturePreview>("previewPicture");
  list->setFocus();
  // Starts on row 0 so that each Down press moves exactly one row.
  list->setCurrentIndex(list->model()->index(0, 0));
  for (int row = 1; row < list->model()->rowCount(); ++row) {
    QTest::keyClick(list, Qt::Key_Down);
    const QString path = list->currentIndex().data().toString();
    // Each step's preview bytes must equal the file at the path now current.
    EXPECT_EQ(preview->picture().str(), readFile(u8Path(path.toStdString()))) << path.toStdString();
  }
}

TEST_F(WindowPlanTest, UndoAsksFirstNamingTheRunAndRedoDoesItAgain) {
  addPerson("张三", "11010519491231002X", "张三");
  listTree();
  typeKeys();
  ASSERT_TRUE(runAndWait("startButton"));
  const fs::path renamed = tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg");

  // After a restart the run can still be undone, and the button says which run it is.
  ASSERT_NO_FATAL_FAILURE(open());
  listTree();
  auto* undo = at<QPushButton>("undoButton");
  auto* redo = at<QPushButton>("redoButton");
  ASSERT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  EXPECT_TRUE(undo->toolTip().contains(utf8(tree.path() / u8Path("张三"))))
      << undo->toolTip().toStdString();
  EXPECT_TRUE(undo->toolTip().contains("共 1 人")) << undo->toolTip().toStdString();

  // Answered no, nothing is undone.
  answerYes = false;
  click("undoButton");
  // One question, naming the person folder and the count of persons.
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].contains(utf8(tree.path() / u8Path("张三"))))
      << questions[0].toStdString();
  EXPECT_TRUE(questions[0].contains("这 1 人")) << questions[0].toStdString();
  EXPECT_FALSE(window->runUnderWay());
  // Declining leaves the renamed file in place and starts no run.
  EXPECT_TRUE(fs::exists(renamed));

  answerYes = true;
  ASSERT_TRUE(runAndWait("undoButton"));
  EXPECT_EQ(readFile(tree.path() / u8Path("张三") / u8Path("人脸.jpg")),
            jpegPicture(16, 16, "portrait of 张三"));
  // For one person the log reports two items undone and none kept.
  EXPECT_EQ(window->log().lines().last(), QStringLiteral("撤销完成：已撤销 2 项，保留 0 项"));
  // The list shows the portrait by the name it has again.
  QStringList rows;
  auto* list = at<QTreeView>("pictureList");
  for (int row = 0; row < list->model()->rowCount(); ++row)
    rows << list->model()->index(row, 0).data().toString();
  // The list row shows the portrait's old name again, and no row keeps the new one.
  EXPECT_EQ(rows.filter("人脸.jpg").size(), 1) << rows.join('|').toStdString();
  EXPECT_EQ(rows.filter("-张三.jpg").size(), 0) << rows.join('|').toStdString();
  EXPECT_FALSE(undo->isEnabled());

  // Redo is the window's too, and asks as undo does.
  ASSERT_TRUE(redo->isEnabled());
  EXPECT_TRUE(redo->toolTip().contains("共 1 人")) << redo->toolTip().toStdString();
  ASSERT_TRUE(runAndWait("redoButton"));
  // Three questions in all: the declined undo, the accepted undo and the redo.
  EXPECT_EQ(questions.size(), 3);
  EXPECT_EQ(window->log().lines().last(), QStringLiteral("重做完成：已重做 2 项，保留 0 项"));
  EXPECT_EQ(readFile(renamed), jpegPicture(16, 16, "portrait of 张三"));
  EXPECT_TRUE(undo->isEnabled());
  // After redo the buttons swap back: undo on, redo off.
  EXPECT_FALSE(redo->isEnabled());
}

// Ctrl+Z in a text box is the box's own: it undoes typing, never a run.
TEST_F(WindowPlanTest, CtrlZInATextBoxUndoesTypingOnly) {
  addPerson("张三", "11010519491231002X", "张三");
  listTree();
  typeKeys();
  ASSERT_TRUE(runAndWait("startButton"));
  const fs::path renamed = tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg");
  ASSERT_TRUE(at<QPushButton>("undoButton")->isEnabled());

  auto* log = at<QPlainTextEdit>("logEdit");
  log->setFocus();
  // Ctrl+Z with the log focused must not reach the window's undo.
  QTest::keyClick(log, Qt::Key_Z, Qt::ControlModifier);
  auto* separator = at<QLineEdit>("separatorEdit");
  separator->setFocus();
  QTest::keyClicks(separator, "_");
  QTest::keyClick(separator, Qt::Key_Z, Qt::ControlModifier);
  // Typed "_" after "-", Ctrl+Z removes it, leaving "-".
  EXPECT_EQ(separator->text(), "-");
  // Gives any shortcut a queued run-undo might trigger time to show up before checking.
  QTest::qWait(200);
  // No confirmation was asked, so no run undo was started.
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_FALSE(window->runUnderWay());
  EXPECT_TRUE(fs::exists(renamed));
}

TEST_F(WindowPlanTest, TheResultBoxShowsItsFirstLineAndTabMovesOn) {
  typeKeys();
  const fs::path photo = work.path() / "card.jpg";
  writeIdCardPhoto(photo, "11010519491231002X", "张三");
  auto* result = at<QPlainTextEdit>("resultEdit");
  ASSERT_TRUE(dropFile(*window, photo));
  // No folder is listed; the dropped photo is read on its own and its outcome goes to the result
  // box.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !result->toPlainText().isEmpty(); }, kWaitMs));
  // A short extra wait so that any later scrolling would have happened before the checks.
  QTest::qWait(50);
  EXPECT_TRUE(result->toPlainText().startsWith("11010519491231002X-张三\n"));
  EXPECT_EQ(result->verticalScrollBar()->value(), 0);
  // The point near the top left lies in block 0, so the first line is what is in view.
  EXPECT_EQ(result->cursorForPosition(QPoint(4, 4)).blockNumber(), 0);

  // Both boxes are checked the same way: Tab moves focus away and inserts nothing.
  for (QWidget* box :
       {static_cast<QWidget*>(result), static_cast<QWidget*>(at<QPlainTextEdit>("logEdit"))}) {
    box->setFocus();
    const QString before = shownText(box);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus()) << box->objectName().toStdString();
    EXPECT_EQ(shownText(box), before);
  }
}

TEST_F(WindowPlanTest, EveryBoxIsNamedByItsLabel) {
  const std::pair<const char*, const char*> pairs[] = {
      {"apiKeyLabel", "apiKeyEdit"},         {"secretKeyLabel", "secretKeyEdit"},
      {"engineLabel", "engineCombo"},        {"suffixLabel", "suffixCombo"},
      {"idKeywordLabel", "idKeywordEdit"},   {"portraitKeywordLabel", "portraitKeywordEdit"},
      {"separatorLabel", "separatorEdit"},   {"qpsLabel", "qpsSpin"},
      {"copyFolderLabel", "copyFolderEdit"},
  };
  for (const auto& [labelName, boxName] : pairs) {
    SCOPED_TRACE(boxName);
    auto* label = at<QLabel>(labelName);
    QWidget* box = at(boxName);
    // The label's buddy is the box, so the label's mnemonic reaches it.
    EXPECT_EQ(label->buddy(), box);
    EXPECT_EQ(box->accessibleName(), label->text());
    // What a screen reader announces for a text box (a list box says its choice instead).
    if (qobject_cast<QLineEdit*>(box) != nullptr) {
      QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(box);
      ASSERT_NE(seen, nullptr);
      EXPECT_EQ(seen->text(QAccessible::Name), label->text());
    }
  }
  // The result box has no label in the pairs above and carries its own accessible name.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(at("resultEdit"))->text(QAccessible::Name),
            "识别结果");
}

TEST_F(WindowPlanTest, ShortcutsReachTheButtons) {
  addPerson("张三", "11010519491231002X", "张三");
  // Ctrl+O opens the folder dialog.
  QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(waitForListing());
  // Ctrl+O opens the folder dialog, which the fixture answers, listing the one person's card and
  // portrait.
  ASSERT_EQ(window->pictureList().count(), 2);
  typeKeys();
  // F5 starts a preview, seen once the window holds a plan.
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasPlan(); }, kWaitMs));
  // Focus goes to the list, not a text box, so Ctrl+Return reaches the window.
  at<QTreeView>("pictureList")->setFocus();
  // Ctrl+Return applies the plan; the portrait's new name appears on disk.
  QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return fs::exists(tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg"));
      },
      kWaitMs));
  // Ctrl+Z is pressed only after the run ends, so it undoes a finished run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->runUnderWay(); }, kWaitMs));
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return fs::exists(tree.path() / u8Path("张三") / u8Path("人脸.jpg")); }, kWaitMs));
}

TEST_F(WindowPlanTest, FoldersGivenAtStartAreListedAndAMissingOneIsNamedInTheLog) {
  addPerson("张三", "11010519491231002X", "张三");
  // One folder exists and one does not; the existing one is still listed.
  window->listFolders({utf8(tree.path()), utf8(tree.path() / u8Path("不在"))}, utf8(work.path()));
  ASSERT_TRUE(waitForListing());
  EXPECT_EQ(window->pictureList().count(), 2);
  ASSERT_FALSE(window->log().lines().isEmpty());
  // The missing folder is reported as the last log line, by its full path.
  EXPECT_EQ(window->log().lines().last(),
            QStringLiteral("文件夹不存在：") + utf8(tree.path() / u8Path("不在")));

  // A relative name is taken from where the program was started, not from the folder the
  // program works in; "." is that folder itself.
  click("clearListButton");
  // "张三" with tree as the second argument resolves to tree/张三.
  window->listFolders({"张三"}, utf8(tree.path()));
  ASSERT_TRUE(waitForListing());
  EXPECT_EQ(window->pictureList().count(), 2);
  // "." with tree/张三 as the second argument names the same folder, so nothing is added and the log
  // says it is already listed.
  window->listFolders({"."}, utf8(tree.path() / u8Path("张三")));
  ASSERT_TRUE(waitForListing());
  EXPECT_EQ(window->pictureList().count(), 2);
  EXPECT_EQ(window->log().lines().last(),
            QStringLiteral("已在列表中，未重复列出：") + utf8(tree.path() / u8Path("张三")));
  const QString first = toQString(window->pictureList().pathAt(0));
  // Listed paths are absolute, starting at the resolved folder.
  EXPECT_TRUE(first.startsWith(utf8(tree.path() / u8Path("张三")))) << first.toStdString();
}

// The roster's lines without the byte-order mark, each without its CR LF.
std::vector<std::string> csvLines(const fs::path& file) {
  std::string bytes = readFile(file);
  // rfind at position 0 is a prefix test, so the three bytes are removed only at the start.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  std::vector<std::string> lines;
  // A piece without a following CR LF is taken whole and ends the loop; a trailing CR LF adds no
  // empty line, so "a\r\nb\r\n" gives "a" and "b".
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end == std::string::npos ? bytes.size() : end + 2;
  }
  return lines;
}

// Whether one of `lines` holds `words`.
bool hasLine(const std::vector<std::string>& lines, const std::string& words) {
  for (const std::string& line : lines) {
    if (line.find(words) != std::string::npos) return true;
  }
  return false;
}

// Masked with perms::all so only the read, write and execute bits of owner, group and others are
// compared.
fs::perms permissionsOf(const fs::path& file) {
  return fs::status(file).permissions() & fs::perms::all;
}

// Exports rosters through the window's chooser hook, so no real dialog opens and the test can see
// what the dialog was offered.
class WindowRosterTest : public WindowPlanTest {
 protected:
  void SetUp() override {
    WindowPlanTest::SetUp();
    // Installed after the base SetUp, once the window exists.
    window->setRosterFileChooser(
        [this](QWidget*, const QString& start, const QString& filters, QString* chosenFilter) {
          starts << start;
          offered = filters;
          // With chooseCsv set, the chosen filter is the last entry of the ";;"-separated list,
          // the CSV one.
          if (chooseCsv) *chosenFilter = filters.split(QStringLiteral(";;")).last();
          return answer;
        });
  }
  // Sets the chooser's reply first, then clicks, because the click asks the chooser for the file.
  void exportTo(const fs::path& file) {
    answer = utf8(file);
    click("rosterButton");
  }

  QString answer;
  bool chooseCsv = false;
  QStringList starts;
  QString offered;
};

TEST_F(WindowRosterTest, TheLastPreviewOrRunIsSavedWithTypedNamesAsConfirmedByHand) {
  addPerson("张三", "11010519491231002X", "模糊");
  addPerson("李四", "110105198001010016", "李四");
  listTree();
  auto* button = at<QPushButton>("rosterButton");
  EXPECT_EQ(button->text(), "导出名册…");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "导出名册…");
  // Disabled before any preview or run has read a card.
  EXPECT_FALSE(button->isEnabled());  // nothing read yet

  click("previewButton");
  EXPECT_FALSE(button->isEnabled());  // while the preview is under way
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->runUnderWay(); }, kWaitMs));
  ASSERT_TRUE(button->isEnabled());
  QAbstractItemModel* plan = at<QTableView>("planTable")->model();
  // Only the row whose name is in doubt is editable; it gets the name as confirmed.
  for (int row = 0; row < plan->rowCount(); ++row) {
    if (plan->flags(plan->index(row, RunPlanModel::name)) & Qt::ItemIsEditable) {
      ASSERT_TRUE(plan->setData(plan->index(row, RunPlanModel::name), QStringLiteral("张三")));
    }
  }

  // The preview's roster, with the name as typed.
  exportTo(work.path() /
           u8Path("预览.csv"));  // the name's suffix decides, not the filter left chosen
  EXPECT_EQ(offered, "Excel 工作簿 (*.xlsx);;CSV 表格 (*.csv)");
  // The first dialog starts in the listed folder with a default xlsx name.
  EXPECT_EQ(starts.value(0), QDir(utf8(tree.path())).filePath("名册.xlsx"));
  const std::vector<std::string> previewRows = csvLines(work.path() / u8Path("预览.csv"));
  // A header line plus one line per person makes 3.
  ASSERT_EQ(previewRows.size(), 3u) << readFile(work.path() / u8Path("预览.csv"));
  EXPECT_EQ(previewRows[0], "序号,文件夹,姓名,性别,民族,出生,住址,公民身份号码,新文件名,结果,原因");
  // The typed name is exported as confirmed by hand, with the preview's note and the fields not
  // read.
  EXPECT_TRUE(hasLine(previewRows,
                      ",张三,张三,女,,\t1949-12-31,,\t11010519491231002X,"
                      "11010519491231002X-张三.jpg,人工确认,预览，尚未更改；未识别：民族、住址"))
      << readFile(work.path() / u8Path("预览.csv"));
#ifndef _WIN32  // Windows files have no POSIX modes; their ACL is the folder's
  EXPECT_EQ(permissionsOf(work.path() / u8Path("预览.csv")),
            fs::perms::owner_read | fs::perms::owner_write);
#endif

  // After the run, the run's roster; a name typed without a suffix gets the chosen format's.
  ASSERT_TRUE(runAndWait("startButton"));
  ASSERT_TRUE(button->isEnabled());
  chooseCsv = true;
  // No suffix was typed and the CSV filter is chosen, so the file becomes 名册.csv.
  exportTo(work.path() / u8Path("名册"));
  // The second dialog starts in work, the folder of the last export.
  EXPECT_EQ(starts.value(1), QDir(utf8(work.path())).filePath("名册.xlsx"));  // the last folder
  const fs::path roster = work.path() / u8Path("名册.csv");
  const std::vector<std::string> rows = csvLines(roster);
  ASSERT_EQ(rows.size(), 3u) << readFile(roster);
  EXPECT_TRUE(hasLine(rows,
                      ",张三,张三,女,,\t1949-12-31,,\t11010519491231002X,"
                      "11010519491231002X-张三.jpg,人工确认,未识别：民族、住址"))
      << readFile(roster);
  EXPECT_TRUE(hasLine(rows, ",110105198001010016-李四.jpg,成功,")) << readFile(roster);
#ifndef _WIN32
  EXPECT_EQ(permissionsOf(roster), fs::perms::owner_read | fs::perms::owner_write);
#endif
  // The log names the saved file with native separators and the count of persons.
  EXPECT_EQ(
      logLinesContaining("名册已保存：" + QDir::toNativeSeparators(utf8(roster)) + "（2 人）"), 1)
      << window->log().plainText().toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

  // Undone, the run's roster would name files that are gone.
  ASSERT_TRUE(runAndWait("undoButton"));
  EXPECT_FALSE(button->isEnabled());
}

TEST_F(WindowRosterTest, AFileThatCannotBeWrittenOrIsThereUnaskedIsSaidAndLeftAlone) {
  addPerson("张三", "11010519491231002X", "张三");
  listTree();
  ASSERT_TRUE(runAndWait("previewButton"));

  // A file in a folder that does not exist cannot be written.
  exportTo(work.path() / u8Path("不存在") / u8Path("名册.xlsx"));
  // The missing folder is not created.
  EXPECT_FALSE(fs::exists(work.path() / u8Path("不存在")));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "名册没能保存到 " +
                             QDir::toNativeSeparators(
                                 utf8(work.path() / u8Path("不存在") / u8Path("名册.xlsx"))) +
                             "：文件无法写入（文件夹不存在、没有写入权限或磁盘已满）");
  EXPECT_EQ(logLinesContaining("名册已保存"), 0);

  // The dialog asked about "旧名册", not about the "旧名册.xlsx" the suffix makes of it.
  writeFile(work.path() / u8Path("旧名册.xlsx"), "kept");
  // The chooser answered "旧名册"; the added suffix points at a file that already exists and that no
  // one confirmed replacing, so it is kept.
  exportTo(work.path() / u8Path("旧名册"));
  EXPECT_EQ(readFile(work.path() / u8Path("旧名册.xlsx")), "kept");
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[1].contains("已存在")) << messages[1].toStdString();

  // What the dialog asked about is replaced.
  exportTo(work.path() / u8Path("旧名册.xlsx"));
  // A name the dialog did confirm is overwritten; an xlsx file is a zip archive, which begins with
  // "PK".
  EXPECT_EQ(readFile(work.path() / u8Path("旧名册.xlsx")).rfind("PK", 0), 0u);
  // Replacing what the dialog asked about adds no message.
  EXPECT_EQ(messages.size(), 2);
}

TEST_F(WindowPlanTest, TheCopiesGoWhereTheFieldSays) {
  addPerson("张三", "11010519491231002X", "张三");
  auto* copies = at<QLineEdit>("copyFolderEdit");
  // The field starts at the fixture's sur folder, with native separators.
  EXPECT_EQ(copies->text(), QDir::toNativeSeparators(utf8(sur)));
  const fs::path elsewhere = work.path() / u8Path("副本");
  copies->setText(utf8(elsewhere));
  listTree();
  typeKeys();
  ASSERT_TRUE(runAndWait("startButton"));
  EXPECT_EQ(readFile(elsewhere / u8Path("11010519491231002X-张三.jpg")),
            jpegPicture(16, 16, "portrait of 张三"));
  // The copy goes only where the field says, so sur is never created.
  EXPECT_FALSE(fs::exists(sur));
}

}  // namespace
}  // namespace idr::test
