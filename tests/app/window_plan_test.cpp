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
  explicit MarkerReader(std::atomic<int>& reads) : reads_(reads) {}
  CardReading read(const Bytes& picture, const StopFlag&) override {
    ++reads_;
    CardReading reading;
    const std::string bytes(picture.view());
    const auto at = bytes.rfind("FAKE-ID:");
    if (at == std::string::npos) {
      reading.failure = ReadFailure::notACard;
      reading.reason = fromQString(QStringLiteral("照片不是身份证"));
      return reading;
    }
    const auto colon = bytes.find(':', at + 8);
    const auto end = bytes.find('\n', colon);
    reading.number = Text(bytes.substr(at + 8, colon - at - 8));
    const std::string name = bytes.substr(colon + 1, end - colon - 1);
    if (name == "模糊") {
      reading.failure = ReadFailure::needsReview;
      reading.reason = fromQString(QStringLiteral("姓名需人工确认"));
      return reading;
    }
    reading.name = fromQString(QString::fromStdString(name));
    return reading;
  }

 private:
  std::atomic<int>& reads_;
};

// The window as the program builds it on a machine with the offline engine installed and no keys
// in the keyring, against the stand-in service.
class WindowPlanTest : public OpenWindow {
 protected:
  void addServices(WindowServices& services) override {
    services.engines[CardEngine::offline] = [this](const RunOptions&,
                                                   const std::shared_ptr<TokenCache>&) {
      return std::make_unique<MarkerReader>(offlineReads);
    };
  }

  void typeKeys() {
    QTest::keyClicks(at<QLineEdit>("apiKeyEdit"), "typed-api");
    QTest::keyClicks(at<QLineEdit>("secretKeyEdit"), "typed-secret");
  }
  void click(const char* button) { QTest::mouseClick(at<QPushButton>(button), Qt::LeftButton); }
  bool runAndWait(const char* button) {
    click(button);
    return waitForRunEnd();
  }
  int logLinesContaining(const QString& words) {
    int count = 0;
    for (const QString& line : window->log().lines()) count += line.contains(words) ? 1 : 0;
    return count;
  }

  std::atomic<int> offlineReads{0};
};

TEST_F(WindowPlanTest, TypedKeysSendRunsAndDropsToTheServiceUnlessTheUserChoseOffline) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310038", "李四");
  click("openFolderButton");
  auto* engine = at<QComboBox>("engineCombo");
  EXPECT_EQ(engine->currentIndex(), 1);  // nothing in the keyring: the engine on this machine

  typeKeys();
  EXPECT_EQ(engine->currentIndex(), 0);
  ASSERT_TRUE(runAndWait("startButton"));
  EXPECT_EQ(server.stats().cardRequests, 2);
  EXPECT_EQ(offlineReads, 0);
  EXPECT_EQ(window->log().lines().first(), "开始：百度云端识别，每秒请求数 2");
  EXPECT_TRUE(fs::exists(tree.path() / "张三" / "11010519491231002X-张三.jpg"));

  const fs::path photo = work.path() / "card.jpg";
  writeIdCardPhoto(photo, "110105198001010016", "王五");
  ASSERT_TRUE(dropFile(*window, photo));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.stats().cardRequests == 3; }, kWaitMs));
  EXPECT_EQ(offlineReads, 0);

  // A choice made in this session outweighs the keys.
  engine->activated(1);
  engine->setCurrentIndex(1);
  ASSERT_TRUE(dropFile(*window, photo));
  ASSERT_TRUE(QTest::qWaitFor([&] { return offlineReads == 1; }, kWaitMs));
  EXPECT_EQ(server.stats().cardRequests, 3);
  EXPECT_EQ(window->engine(), CardEngine::offline);
}

TEST_F(WindowPlanTest, TheTypedRequestLimitPacesTheRun) {
  const char* const numbers[] = {"11010519491231002X", "110105194912310038", "110105198001010016"};
  for (int i = 0; i < 3; ++i)
    addPerson("p" + std::to_string(i), numbers[i], "人" + std::to_string(i));
  click("openFolderButton");
  typeKeys();
  // The account allows one card request per second; more are refused with error 18.
  server.setQpsLimit(1);
  at<QSpinBox>("qpsSpin")->setValue(1);
  ASSERT_TRUE(runAndWait("startButton"));
  EXPECT_EQ(window->log().lines().first(), "开始：百度云端识别，每秒请求数 1");
  EXPECT_EQ(server.stats().cardRequests, 3);
  EXPECT_EQ(server.stats().qpsRefusals, 0);
}

TEST_F(WindowPlanTest, StartAppliesThePreviewWithoutReadingTheCardsAgain) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310038", "李四");
  addPerson("王五", "110105198001010016", "王五");
  click("openFolderButton");
  typeKeys();
  ASSERT_TRUE(runAndWait("previewButton"));
  EXPECT_EQ(server.stats().cardRequests, 3);
  ASSERT_TRUE(window->hasPlan());

  // A card that changed since the preview is read again; the others come from the plan.
  writeIdCardPhoto(tree.path() / "王五" / "身份证正面.jpg", "110105198001010024", "王六");
  ASSERT_TRUE(runAndWait("startButton"));
  EXPECT_EQ(server.stats().cardRequests, 4);
  EXPECT_EQ(readFile(tree.path() / "张三" / "11010519491231002X-张三.jpg"),
            jpegPicture(16, 16, "portrait of 张三"));
  EXPECT_EQ(readFile(tree.path() / "李四" / "110105194912310038-李四.jpg"),
            jpegPicture(16, 16, "portrait of 李四"));
  EXPECT_EQ(readFile(tree.path() / "王五" / "110105198001010024-王六.jpg"),
            jpegPicture(16, 16, "portrait of 王五"));
  EXPECT_FALSE(window->hasPlan());
}

TEST_F(WindowPlanTest, ChangingAnOptionOrTheListDropsThePlan) {
  addPerson("张三", "11010519491231002X", "张三");
  click("openFolderButton");
  typeKeys();
  ASSERT_TRUE(runAndWait("previewButton"));
  ASSERT_TRUE(window->hasPlan());
  QTest::keyClicks(at<QLineEdit>("separatorEdit"), "_");
  EXPECT_FALSE(window->hasPlan());
  EXPECT_EQ(window->runPlan().rowCount(), 0);
  ASSERT_TRUE(runAndWait("startButton"));
  EXPECT_EQ(server.stats().cardRequests, 2);  // read again, and renamed as the options say now
  EXPECT_TRUE(fs::exists(tree.path() / "张三" / "11010519491231002X-_张三.jpg"));

  ASSERT_TRUE(runAndWait("previewButton"));
  ASSERT_TRUE(window->hasPlan());
  click("openFolderButton");
  EXPECT_FALSE(window->hasPlan());
  ASSERT_TRUE(runAndWait("previewButton"));
  click("clearListButton");
  EXPECT_FALSE(window->hasPlan());
  EXPECT_EQ(window->pictureList().count(), 0);
}

TEST_F(WindowPlanTest, AFolderListedTwiceGivesOneOutcomePerPerson) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310038", "李四");
  click("openFolderButton");
  click("openFolderButton");
  ASSERT_EQ(window->pictureList().count(), 8);  // the listing adds; it never clears
  typeKeys();
  ASSERT_TRUE(runAndWait("startButton"));
  EXPECT_EQ(server.stats().cardRequests, 2);
  EXPECT_EQ(logLinesContaining(QStringLiteral("处理失败")), 0)
      << window->log().plainText().toStdString();
  EXPECT_EQ(logLinesContaining(QStringLiteral("处理成功")), 2);
  EXPECT_TRUE(window->log().lines().last().startsWith(QStringLiteral("完成：共 2 人，已改名 2")));
}

TEST_F(WindowPlanTest, ANameInDoubtTypedIntoThePlanIsAppliedAndMarkedAsConfirmed) {
  addPerson("张三", "11010519491231002X", "模糊");
  click("openFolderButton");
  ASSERT_EQ(window->engine(), CardEngine::offline);
  ASSERT_TRUE(runAndWait("previewButton"));
  ASSERT_EQ(offlineReads, 1);
  auto* table = at<QTableView>("planTable");
  QAbstractItemModel* shown = table->model();
  ASSERT_EQ(shown->rowCount(), 1);
  const QModelIndex name = shown->index(0, RunPlanModel::name);
  EXPECT_TRUE(
      shown->data(shown->index(0, RunPlanModel::status)).toString().contains("姓名需人工确认"));
  ASSERT_TRUE(shown->flags(name) & Qt::ItemIsEditable);
  EXPECT_FALSE(shown->flags(shown->index(0, RunPlanModel::card)) & Qt::ItemIsEditable);
  // What is no name is refused and the row stays as it was.
  EXPECT_FALSE(shown->setData(name, QStringLiteral("../张三")));
  EXPECT_TRUE(shown->setData(name, QStringLiteral("张三")));
  EXPECT_EQ(shown->data(shown->index(0, RunPlanModel::newName)).toString(),
            "11010519491231002X-张三.jpg");

  ASSERT_TRUE(runAndWait("startButton"));
  EXPECT_EQ(offlineReads, 1);
  EXPECT_EQ(logLinesContaining(QStringLiteral("11010519491231002X-张三 处理成功（人工确认）")), 1)
      << window->log().plainText().toStdString();
  EXPECT_EQ(readFile(tree.path() / "张三" / "11010519491231002X-张三.jpg"),
            jpegPicture(16, 16, "portrait of 张三"));
}

TEST_F(WindowPlanTest, AfterARunTheListShowsTheNewNamesAndThePlanEachOutcome) {
  addPerson("张三", "11010519491231002X", "张三");
  writeIdCardPhoto(tree.path() / "李四" / "身份证正面.jpg", "110105194912310038", "李四");
  click("openFolderButton");
  typeKeys();
  ASSERT_TRUE(runAndWait("startButton"));

  const std::vector<Text> rows = window->pictureList().paths();
  const QString renamed = utf8(tree.path() / "张三" / "11010519491231002X-张三.jpg");
  EXPECT_NE(std::find(rows.begin(), rows.end(), fromQString(renamed)), rows.end());
  EXPECT_EQ(
      std::find(rows.begin(), rows.end(), fromQString(utf8(tree.path() / "张三" / "人脸.jpg"))),
      rows.end());

  const RunPlanModel& plan = window->runPlan();
  ASSERT_EQ(plan.rowCount(), 2);
  QStringList statuses;
  for (const PlannedRename& row : plan.rows()) statuses << row.status;
  EXPECT_TRUE(statuses.contains("已改名")) << statuses.join('|').toStdString();
  at<QCheckBox>("failuresOnlyBox")->setChecked(true);
  ASSERT_EQ(at<QTableView>("planTable")->model()->rowCount(), 1);
  EXPECT_TRUE(at<QTableView>("planTable")->model()->index(0, 0).data().toString().contains("李四"));

  // Arrow keys move through the list and the preview follows.
  auto* list = at<QTreeView>("pictureList");
  auto* preview = at<PicturePreview>("previewPicture");
  list->setFocus();
  list->setCurrentIndex(list->model()->index(0, 0));
  for (int row = 1; row < list->model()->rowCount(); ++row) {
    QTest::keyClick(list, Qt::Key_Down);
    const QString path = list->currentIndex().data().toString();
    EXPECT_EQ(preview->picture().str(), readFile(path.toStdString())) << path.toStdString();
  }
}

TEST_F(WindowPlanTest, UndoNamesTheRunItReversesAndDoesNotRedoIt) {
  addPerson("张三", "11010519491231002X", "张三");
  click("openFolderButton");
  typeKeys();
  ASSERT_TRUE(runAndWait("startButton"));

  // After a restart the run can still be undone, and the button says which run it is.
  ASSERT_NO_FATAL_FAILURE(open());
  click("openFolderButton");
  auto* undo = at<QPushButton>("undoButton");
  ASSERT_TRUE(undo->isEnabled());
  EXPECT_TRUE(undo->toolTip().contains(utf8(tree.path() / "张三")))
      << undo->toolTip().toStdString();
  EXPECT_TRUE(undo->toolTip().contains("2 项改动")) << undo->toolTip().toStdString();

  ASSERT_TRUE(runAndWait("undoButton"));
  EXPECT_EQ(readFile(tree.path() / "张三" / "人脸.jpg"), jpegPicture(16, 16, "portrait of 张三"));
  EXPECT_EQ(window->log().lines().last(), QStringLiteral("撤销完成：已撤销 2 项，保留 0 项"));
  // The list shows the portrait by the name it has again.
  QStringList rows;
  auto* list = at<QTreeView>("pictureList");
  for (int row = 0; row < list->model()->rowCount(); ++row)
    rows << list->model()->index(row, 0).data().toString();
  EXPECT_EQ(rows.filter("人脸.jpg").size(), 1) << rows.join('|').toStdString();
  EXPECT_EQ(rows.filter("-张三.jpg").size(), 0) << rows.join('|').toStdString();
  EXPECT_FALSE(undo->isEnabled());
  click("undoButton");
  QTest::qWait(200);
  EXPECT_TRUE(fs::exists(tree.path() / "张三" / "人脸.jpg"));
  EXPECT_FALSE(fs::exists(tree.path() / "张三" / "11010519491231002X-张三.jpg"));
}

TEST_F(WindowPlanTest, TheResultBoxShowsItsFirstLineAndTabMovesOn) {
  typeKeys();
  const fs::path photo = work.path() / "card.jpg";
  writeIdCardPhoto(photo, "11010519491231002X", "张三");
  auto* result = at<QPlainTextEdit>("resultEdit");
  ASSERT_TRUE(dropFile(*window, photo));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !result->toPlainText().isEmpty(); }, kWaitMs));
  QTest::qWait(50);
  EXPECT_TRUE(result->toPlainText().startsWith("11010519491231002X-张三\n"));
  EXPECT_EQ(result->verticalScrollBar()->value(), 0);
  EXPECT_EQ(result->cursorForPosition(QPoint(4, 4)).blockNumber(), 0);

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
    EXPECT_EQ(label->buddy(), box);
    EXPECT_EQ(box->accessibleName(), label->text());
    // What a screen reader announces for a text box (a list box says its choice instead).
    if (qobject_cast<QLineEdit*>(box) != nullptr) {
      QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(box);
      ASSERT_NE(seen, nullptr);
      EXPECT_EQ(seen->text(QAccessible::Name), label->text());
    }
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(at("resultEdit"))->text(QAccessible::Name),
            "识别结果");
}

TEST_F(WindowPlanTest, ShortcutsReachTheButtons) {
  addPerson("张三", "11010519491231002X", "张三");
  // Ctrl+O opens the folder dialog.
  QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(window->pictureList().count(), 2);
  typeKeys();
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasPlan(); }, kWaitMs));
  at<QTreeView>("pictureList")->setFocus();
  QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return fs::exists(tree.path() / "张三" / "11010519491231002X-张三.jpg"); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->runUnderWay(); }, kWaitMs));
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return fs::exists(tree.path() / "张三" / "人脸.jpg"); }, kWaitMs));
}

TEST_F(WindowPlanTest, FoldersGivenAtStartAreListedAndAMissingOneIsNamedInTheLog) {
  addPerson("张三", "11010519491231002X", "张三");
  window->listFolders({utf8(tree.path()), utf8(tree.path() / "不在")}, utf8(work.path()));
  EXPECT_EQ(window->pictureList().count(), 2);
  ASSERT_FALSE(window->log().lines().isEmpty());
  EXPECT_EQ(window->log().lines().last(),
            QStringLiteral("文件夹不存在：") + utf8(tree.path() / "不在"));

  // A relative name is taken from where the program was started, not from the folder the
  // program works in; "." is that folder itself.
  click("clearListButton");
  window->listFolders({"张三"}, utf8(tree.path()));
  EXPECT_EQ(window->pictureList().count(), 2);
  window->listFolders({"."}, utf8(tree.path() / "张三"));
  EXPECT_EQ(window->pictureList().count(), 4);
  const QString first = toQString(window->pictureList().pathAt(0));
  EXPECT_TRUE(first.startsWith(utf8(tree.path() / "张三"))) << first.toStdString();
}

// The roster's lines without the byte-order mark, each without its CR LF.
std::vector<std::string> csvLines(const fs::path& file) {
  std::string bytes = readFile(file);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  std::vector<std::string> lines;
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

fs::perms permissionsOf(const fs::path& file) {
  return fs::status(file).permissions() & fs::perms::all;
}

class WindowRosterTest : public WindowPlanTest {
 protected:
  void SetUp() override {
    WindowPlanTest::SetUp();
    window->setRosterFileChooser(
        [this](QWidget*, const QString& start, const QString& filters, QString* chosenFilter) {
          starts << start;
          offered = filters;
          if (chooseCsv) *chosenFilter = filters.split(QStringLiteral(";;")).last();
          return answer;
        });
  }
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
  click("openFolderButton");
  auto* button = at<QPushButton>("rosterButton");
  EXPECT_EQ(button->text(), "导出名册…");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "导出名册…");
  EXPECT_FALSE(button->isEnabled());  // nothing read yet

  click("previewButton");
  EXPECT_FALSE(button->isEnabled());  // while the preview is under way
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->runUnderWay(); }, kWaitMs));
  ASSERT_TRUE(button->isEnabled());
  QAbstractItemModel* plan = at<QTableView>("planTable")->model();
  for (int row = 0; row < plan->rowCount(); ++row) {
    if (plan->flags(plan->index(row, RunPlanModel::name)) & Qt::ItemIsEditable) {
      ASSERT_TRUE(plan->setData(plan->index(row, RunPlanModel::name), QStringLiteral("张三")));
    }
  }

  // The preview's roster, with the name as typed.
  exportTo(work.path() / "预览.csv");  // the name's suffix decides, not the filter left chosen
  EXPECT_EQ(offered, "Excel 工作簿 (*.xlsx);;CSV 表格 (*.csv)");
  EXPECT_EQ(starts.value(0), QDir(utf8(tree.path())).filePath("名册.xlsx"));
  const std::vector<std::string> previewRows = csvLines(work.path() / "预览.csv");
  ASSERT_EQ(previewRows.size(), 3u) << readFile(work.path() / "预览.csv");
  EXPECT_EQ(previewRows[0], "序号,文件夹,姓名,性别,民族,出生,住址,公民身份号码,新文件名,结果,原因");
  EXPECT_TRUE(hasLine(previewRows,
                      ",张三,张三,女,,\t1949-12-31,,\t11010519491231002X,"
                      "11010519491231002X-张三.jpg,人工确认,预览，尚未更改；未识别：民族、住址"))
      << readFile(work.path() / "预览.csv");
  EXPECT_EQ(permissionsOf(work.path() / "预览.csv"),
            fs::perms::owner_read | fs::perms::owner_write);

  // After the run, the run's roster; a name typed without a suffix gets the chosen format's.
  ASSERT_TRUE(runAndWait("startButton"));
  ASSERT_TRUE(button->isEnabled());
  chooseCsv = true;
  exportTo(work.path() / "名册");
  EXPECT_EQ(starts.value(1), QDir(utf8(work.path())).filePath("名册.xlsx"));  // the last folder
  const fs::path roster = work.path() / "名册.csv";
  const std::vector<std::string> rows = csvLines(roster);
  ASSERT_EQ(rows.size(), 3u) << readFile(roster);
  EXPECT_TRUE(hasLine(rows,
                      ",张三,张三,女,,\t1949-12-31,,\t11010519491231002X,"
                      "11010519491231002X-张三.jpg,人工确认,未识别：民族、住址"))
      << readFile(roster);
  EXPECT_TRUE(hasLine(rows, ",110105198001010016-李四.jpg,成功,")) << readFile(roster);
  EXPECT_EQ(permissionsOf(roster), fs::perms::owner_read | fs::perms::owner_write);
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
  click("openFolderButton");
  ASSERT_TRUE(runAndWait("previewButton"));

  exportTo(work.path() / "不存在" / "名册.xlsx");
  EXPECT_FALSE(fs::exists(work.path() / "不存在"));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "名册没能保存到 " +
                             QDir::toNativeSeparators(utf8(work.path() / "不存在" / "名册.xlsx")) +
                             "：文件无法写入（文件夹不存在、没有写入权限或磁盘已满）");
  EXPECT_EQ(logLinesContaining("名册已保存"), 0);

  // The dialog asked about "旧名册", not about the "旧名册.xlsx" the suffix makes of it.
  writeFile(work.path() / "旧名册.xlsx", "kept");
  exportTo(work.path() / "旧名册");
  EXPECT_EQ(readFile(work.path() / "旧名册.xlsx"), "kept");
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[1].contains("已存在")) << messages[1].toStdString();

  // What the dialog asked about is replaced.
  exportTo(work.path() / "旧名册.xlsx");
  EXPECT_EQ(readFile(work.path() / "旧名册.xlsx").rfind("PK", 0), 0u);
  EXPECT_EQ(messages.size(), 2);
}

TEST_F(WindowPlanTest, TheCopiesGoWhereTheFieldSays) {
  addPerson("张三", "11010519491231002X", "张三");
  auto* copies = at<QLineEdit>("copyFolderEdit");
  EXPECT_EQ(copies->text(), QDir::toNativeSeparators(utf8(sur)));
  const fs::path elsewhere = work.path() / "副本";
  copies->setText(utf8(elsewhere));
  click("openFolderButton");
  typeKeys();
  ASSERT_TRUE(runAndWait("startButton"));
  EXPECT_EQ(readFile(elsewhere / "11010519491231002X-张三.jpg"),
            jpegPicture(16, 16, "portrait of 张三"));
  EXPECT_FALSE(fs::exists(sur));
}

}  // namespace
}  // namespace idr::test
