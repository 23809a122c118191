/*
 * Drives the main window through a fixture that gives it a settings file and keyring of its own,
 * checking remembered keys, the engine box, the rules for key pairs, progress and stopping,
 * closing during a slow run, log lines and colours, undo, preview then start, queued drops,
 * picture clicks and settings kept across restarts. The fixture's open() destroys the old window
 * before replacing the QSettings it was handed, and reopening against the same settings file is
 * how a restart is simulated. tokenClientIds reads the token requests the server recorded to tell
 * which API key each read used.
 */
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>
#include <gtest/gtest.h>

#include "app/log_view.h"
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

// Persons of their own: a run renames no two after one card, and a name is letters only.
const char* const kNumbers[] = {"11010519491231002X", "110105198001010016", "110105198001010024",
                                "110105198001010032", "110105198001010040", "110105198001010059"};
// Paired by index with kNumbers, so person i gets number i and name i.
const char* const kNames[] = {"人甲", "人乙", "人丙", "人丁", "人戊", "人己"};

// The window as the program builds it, with a keyring and a settings file of its own, against
// the stand-in service.
class WindowRunTest : public OpenWindow {
 protected:
  // A settings file anew each time; the window that used the old one closes first.
  void open() {
    // The old window holds a pointer to the current QSettings, so it must go before that object is
    // replaced.
    window.reset();
    // Always the same file under work, so values written by one window are read by the next.
    settings =
        std::make_unique<QSettings>(utf8(work.path() / "settings.ini"), QSettings::IniFormat);
    OpenWindow::open();
  }
  void SetUp() override { open(); }
  // Hands over a raw pointer; the fixture keeps ownership, hence the order kept in open().
  void addServices(WindowServices& services) override { services.settings = settings.get(); }

  void typeKeys(const QString& api, const QString& secret) {
    // setText rather than typed keys: the boxes are filled directly with the given pair.
    at<QLineEdit>("apiKeyEdit")->setText(api);
    at<QLineEdit>("secretKeyEdit")->setText(secret);
  }
  std::vector<std::string> tokenClientIds() {
    std::vector<std::string> ids;
    for (const RecordedRequest& request : server.requests()) {
      if (request.path != "/oauth/2.0/token") continue;
      // Takes the value between "client_id=" and the next '&'; "a=1&client_id=abc&b=2" gives
      // "abc".
      const auto from = request.body.find("client_id=");
      const auto to = request.body.find('&', from);
      // 10 is the length of "client_id="; when no '&' follows, the length passed is huge and
      // substr takes the rest of the body.
      ids.push_back(request.body.substr(from + 10, to - from - 10));
    }
    return ids;
  }

  std::unique_ptr<QSettings> settings;
};

TEST_F(WindowRunTest, RememberedKeysComeBackAtTheNextStartFromTheKeyringOnly) {
  EXPECT_FALSE(at<QCheckBox>("rememberKeysBox")->isChecked());
  typeKeys("api-remembered", "secret-remembered");
  at<QCheckBox>("rememberKeysBox")->click();
  // Lets the checkbox's handler run and store the keys before checking the key store.
  QTest::qWait(20);
  ASSERT_TRUE(keyStore.stored.has_value());
  window->close();

  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(at<QLineEdit>("apiKeyEdit")->text(), "api-remembered");
  EXPECT_EQ(at<QLineEdit>("secretKeyEdit")->text(), "secret-remembered");
  EXPECT_TRUE(at<QCheckBox>("rememberKeysBox")->isChecked());
  // Keys restored from the keyring select the cloud engine.
  EXPECT_EQ(window->engine(), CardEngine::cloud);
  // Never in the settings file.
  settings->sync();
  QFile file(settings->fileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The settings file must not hold the key text; only the keyring does.
  EXPECT_FALSE(file.readAll().contains("remembered"));
}

// The box lists every engine; one not installed here is shown but cannot be chosen.
TEST_F(WindowRunTest, EngineBoxShowsEveryEngineAndOffersTheInstalledOnes) {
  auto* box = at<QComboBox>("engineCombo");
  auto* items = qobject_cast<QStandardItemModel*>(box->model());
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(0), "百度云端识别");
  EXPECT_TRUE(items->item(0)->isEnabled());
  EXPECT_EQ(box->itemText(1), "离线识别（本机）");
  // This fixture registers no offline engine, so that entry is disabled.
  EXPECT_FALSE(items->item(1)->isEnabled());
#ifdef _WIN32
  // Windows has no offline engine yet: the tip says so and where to turn instead.
  EXPECT_EQ(items->item(1)->toolTip(), "离线识别目前只有Linux版提供，Windows版请用百度云端识别");
#else
  EXPECT_EQ(items->item(1)->toolTip(), "离线识别引擎未安装");
#endif
  EXPECT_EQ(window->engine(), CardEngine::cloud);
}

TEST_F(WindowRunTest, DropUsesTheTypedPairWhenBothAreFilledAndTheBuiltInOneWhenBothAreEmpty) {
  const fs::path photo = tree.path() / "card.jpg";
  writeIdCardPhoto(photo, "11010519491231002X", "张三");

  typeKeys("typed-api", "typed-secret");
  ASSERT_TRUE(dropFile(*window, photo));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tokenClientIds().size() == 1; }, kWaitMs));
  // A full typed pair is sent as the client id of the token request.
  EXPECT_EQ(tokenClientIds()[0], "typed-api");

  typeKeys("", "");
  ASSERT_TRUE(dropFile(*window, photo));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tokenClientIds().size() == 2; }, kWaitMs));
  // Both boxes empty: another, non-empty client id is used.
  EXPECT_NE(tokenClientIds()[1], "typed-api");
  EXPECT_FALSE(tokenClientIds()[1].empty());

  // Half a pair is a mistake, not a reason to fall back silently.
  typeKeys("only-api", "");
  ASSERT_TRUE(dropFile(*window, photo));
  QTest::qWait(300);
  // No third token request: the half pair was refused before any request.
  EXPECT_EQ(tokenClientIds().size(), 2u);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("Secret Key"));
}

TEST_F(WindowRunTest, CloudRunWithAnEmptyKeyBoxIsRefusedAndTouchesNothing) {
  addPerson("张三", "11010519491231002X", "张三");
  listTree();
  const std::string card = readFile(tree.path() / u8Path("张三") / u8Path("身份证正面.jpg"));
  // Two key states times two buttons make four refused clicks, hence four messages below.
  for (const auto& [api, secret] : {std::pair{"", ""}, std::pair{"api", ""}}) {
    typeKeys(api, secret);
    for (const char* button : {"startButton", "previewButton"}) {
      QTest::mouseClick(at<QPushButton>(button), Qt::LeftButton);
      EXPECT_FALSE(window->runUnderWay());
    }
  }
  QTest::qWait(200);
  EXPECT_EQ(messages.size(), 4);
  EXPECT_TRUE(messages.front().contains("密钥框"));
#ifdef _WIN32
  // Not to an engine Windows does not have.
  EXPECT_FALSE(messages.front().contains("离线识别"));
#else
  EXPECT_TRUE(messages.front().contains("离线识别"));
#endif
  // A refused run sends nothing to the server.
  EXPECT_TRUE(server.requests().empty());
  // Only the listing line is logged; refused runs leave no log lines.
  EXPECT_EQ(window->log().lines(), QStringList{QStringLiteral("已列出 2 张图片，1 人")});
  EXPECT_EQ(readFile(tree.path() / u8Path("张三") / u8Path("人脸.jpg")),
            jpegPicture(16, 16, "portrait of 张三"));
  EXPECT_EQ(readFile(tree.path() / u8Path("张三") / u8Path("身份证正面.jpg")), card);
  // No copy folder is made either.
  EXPECT_FALSE(fs::exists(sur));
}

TEST_F(WindowRunTest, ProgressCountsPersonsAndStopEndsTheRunWithTheRestNotAttempted) {
  for (int i = 0; i < 6; ++i) addPerson("p" + std::to_string(i), kNumbers[i], kNames[i]);
  listTree();
  typeKeys("k", "s");
  server.setDelayMs(400);
  // Slow mode with 400 ms per answer keeps the run going long enough to stop it partway.
  server.setIdcardMode("slow");
  QTest::mouseClick(at<QPushButton>("startButton"), Qt::LeftButton);
  ASSERT_TRUE(window->runUnderWay());
  EXPECT_FALSE(at<QPushButton>("startButton")->isEnabled());
  auto* progress = at<QProgressBar>("runProgress");
  // Waits for the first person to be counted before checking the bar's range of 6.
  ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 1; }, kWaitMs));
  EXPECT_EQ(progress->maximum(), 6);
  EXPECT_TRUE(progress->text().contains("/ 6")) << progress->text().toStdString();

  ASSERT_TRUE(at<QPushButton>("stopButton")->isEnabled());
  QTest::mouseClick(at<QPushButton>("stopButton"), Qt::LeftButton);
  ASSERT_TRUE(waitForRunEnd());
  // Stopped before all six were done.
  EXPECT_LT(progress->value(), 6);
  EXPECT_TRUE(progress->text().startsWith("已停止")) << progress->text().toStdString();
  const QString summary = window->log().lines().last();
  EXPECT_TRUE(summary.startsWith("运行已停止：共 6 人")) << summary.toStdString();
  // The summary must report persons not handled, so its count is not 0.
  EXPECT_FALSE(summary.contains("未处理 0")) << summary.toStdString();
  EXPECT_TRUE(at<QPushButton>("startButton")->isEnabled());
  EXPECT_FALSE(at<QPushButton>("stopButton")->isEnabled());
  // The persons not reached are one line, and no card is said to be read any more.
  const QStringList lines = window->log().lines();
  const QStringList notReached =
      lines.filter(QRegularExpression(QStringLiteral("^未处理 \\d+ 人：运行已停止$")));
  EXPECT_EQ(notReached.size(), 1) << window->log().plainText().toStdString();
  EXPECT_EQ(lines.filter(QStringLiteral("未处理：")).size(), 0);
  EXPECT_FALSE(at("statusLabel")->isVisible());
}

TEST_F(WindowRunTest, ClosingWhileTheServiceIsSlowTakesTheWindowAwayWithoutWaitingForIt) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310038", "李四");
  listTree();
  typeKeys("k", "s");
  server.setDelayMs(8000);  // the window is gone long before this
  server.setIdcardMode("slow");
  QTest::mouseClick(at<QPushButton>("startButton"), Qt::LeftButton);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return shownText(at("statusLabel")) == "识别中 请等待"; }, kWaitMs));
  // close() answers false while the run is going, yet the window is hidden soon after.
  EXPECT_FALSE(window->close());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs));
  // Destroying the window waits for the run; with no answer from the service, every portrait keeps
  // its old name.
  window.reset();  // the run is let go and waited for: no person is left half done
  for (const char* person : {"张三", "李四"}) {
    const bool original = fs::exists(tree.path() / u8Path(person) / u8Path("人脸.jpg"));
    EXPECT_TRUE(original) << person << ": renamed although the service never answered";
  }
}

TEST_F(WindowRunTest, LogMarksFailuresAndEndsWithASummaryNamingTheCopyFolder) {
  addPerson("张三", "11010519491231002X", "张三");
  writeIdCardPhoto(tree.path() / u8Path("李四") / u8Path("身份证正面.jpg"), "110105194912310038",
                   "李四");
  listTree();
  typeKeys("k", "s");
  QTest::mouseClick(at<QPushButton>("startButton"), Qt::LeftButton);
  ASSERT_TRUE(waitForRunEnd());

  QStringList lines = window->log().lines();
  // Listing line, start line, one line per person and the summary make 5.
  ASSERT_EQ(lines.size(), 5) << window->log().plainText().toStdString();
  // The listing says what it found; the run what it reads with, then one line per person, then
  // its summary.
  EXPECT_EQ(lines.takeFirst(), "已列出 3 张图片，2 人");
  EXPECT_EQ(lines[0], "开始：百度云端识别，每秒请求数 2");
  // The two person lines come in either order; failed is their index, and 3 - failed is the other.
  const int failed = lines[1].contains("处理失败") ? 1 : 2;
  // A failure names the person's folder, where the user has to look.
  EXPECT_EQ(lines[failed],
            QStringLiteral("110105194912310038-李四 处理失败：人像图不存在（文件夹：李四）"));
  EXPECT_TRUE(lines[3 - failed].contains("处理成功"));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("共 2 人，已改名 1，失败 1，用时 ")))
      << lines[3].toStdString();
  EXPECT_TRUE(
      lines[3].endsWith(QStringLiteral("；副本在 %1").arg(QDir::toNativeSeparators(utf8(sur)))))
      << lines[3].toStdString();
  auto* log = at<QPlainTextEdit>("logEdit");
  // The document still holds the listing line removed by takeFirst, so block numbers are one past
  // the list's indexes.
  const QTextBlock failedBlock = log->document()->findBlockByNumber(1 + failed);
  const QTextBlock doneBlock = log->document()->findBlockByNumber(1 + 3 - failed);
  // Failed and successful lines are told apart by their background.
  EXPECT_NE(failedBlock.blockFormat().background(), doneBlock.blockFormat().background());
  EXPECT_NE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(WindowRunTest, UndoIsOfferedAfterARunAndGivesThePortraitItsNameBack) {
  addPerson("张三", "11010519491231002X", "张三");
  listTree();
  typeKeys("k", "s");
  auto* undo = at<QPushButton>("undoButton");
  EXPECT_FALSE(undo->isEnabled());

  QTest::mouseClick(at<QPushButton>("startButton"), Qt::LeftButton);
  ASSERT_TRUE(waitForRunEnd());
  const fs::path renamed = tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg");
  ASSERT_TRUE(fs::exists(renamed));
  ASSERT_TRUE(undo->isEnabled());

  QTest::mouseClick(undo, Qt::LeftButton);
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_FALSE(fs::exists(renamed));
  EXPECT_EQ(readFile(tree.path() / u8Path("张三") / u8Path("人脸.jpg")),
            jpegPicture(16, 16, "portrait of 张三"));
  // Undo also removes the copy in the copy folder.
  EXPECT_FALSE(fs::exists(sur / u8Path("11010519491231002X-张三.jpg")));
  EXPECT_EQ(window->log().lines().last(), QStringLiteral("撤销完成：已撤销 2 项，保留 0 项"));
}

TEST_F(WindowRunTest, PreviewFillsThePlanAndChangesNothingThenStartApplies) {
  addPerson("张三", "11010519491231002X", "张三");
  writeIdCardPhoto(tree.path() / u8Path("李四") / u8Path("身份证正面.jpg"), "110105194912310038",
                   "李四");
  listTree();
  typeKeys("k", "s");
  QTest::mouseClick(at<QPushButton>("previewButton"), Qt::LeftButton);
  ASSERT_TRUE(waitForRunEnd());

  auto* table = at<QTableView>("planTable");
  EXPECT_TRUE(table->isVisible());
  const RunPlanModel& plan = window->runPlan();
  ASSERT_EQ(plan.rowCount(), 2);
  // 李四 lacks a portrait, so one row fails.
  EXPECT_EQ(plan.failedCount(), 1);
  for (const PlannedRename& row : plan.rows()) {
    if (row.failed) {
      EXPECT_TRUE(row.status.contains("无法改名")) << row.status.toStdString();
    } else {
      EXPECT_TRUE(row.card.endsWith("身份证正面.jpg"));
      EXPECT_TRUE(row.portrait.endsWith("人脸.jpg"));
      EXPECT_EQ(row.newName, "11010519491231002X-张三.jpg");
      EXPECT_EQ(row.status, "将改名");
    }
  }
  EXPECT_TRUE(fs::exists(tree.path() / u8Path("张三") / u8Path("人脸.jpg")));
  // A preview writes no copies.
  EXPECT_FALSE(fs::exists(sur));
  // The preview's summary counts persons and how many can be renamed.
  EXPECT_TRUE(window->log().lines().last().startsWith("预览：共 2 人，可改名 1"));

  QTest::mouseClick(at<QPushButton>("startButton"), Qt::LeftButton);
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(readFile(tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg")),
            jpegPicture(16, 16, "portrait of 张三"));
}

TEST_F(WindowRunTest, DropDuringARunIsShownAsQueuedAtOnce) {
  for (int i = 0; i < 3; ++i) addPerson("p" + std::to_string(i), kNumbers[i], kNames[i]);
  listTree();
  typeKeys("k", "s");
  server.setDelayMs(300);
  server.setIdcardMode("slow");
  QTest::mouseClick(at<QPushButton>("startButton"), Qt::LeftButton);
  const fs::path photo = work.path() / "dropped.jpg";
  writeIdCardPhoto(photo, "110105194912310038", "李四");
  // Dropped while the run is still going.
  ASSERT_TRUE(dropFile(*window, photo));
  auto* queued = at<QLabel>("queueLabel");
  // The queue notice appears at once, not after the run.
  EXPECT_TRUE(queued->isVisible());
  EXPECT_TRUE(queued->text().contains("排队")) << queued->text().toStdString();
  ASSERT_TRUE(waitForRunEnd());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !queued->isVisible(); }, kWaitMs));
  // Once the run ends, the dropped card is read and its result shown.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return shownText(at("resultEdit")).startsWith("110105194912310038-李四"); }, kWaitMs));
}

TEST_F(WindowRunTest, ClickingAListedPictureShowsIt) {
  addPerson("张三", "11010519491231002X", "张三");
  listTree();
  auto* list = at<QTreeView>("pictureList");
  ASSERT_EQ(list->model()->rowCount(), 2);
  auto* preview = at<PicturePreview>("previewPicture");
  // Clicks the row whose path ends in fileName and checks the preview against that file's bytes.
  auto click = [&](const char* fileName) {
    for (int row = 0; row < 2; ++row) {
      const QModelIndex index = list->model()->index(row, 0);
      const QString path = index.data().toString();
      if (!path.endsWith(QString::fromUtf8(fileName))) continue;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
      EXPECT_EQ(preview->picture().str(), readFile(u8Path(path.toStdString())));
    }
  };
  click("身份证正面.jpg");
  EXPECT_TRUE(preview->showsPicture());
  click("人脸.jpg");
  EXPECT_TRUE(preview->showsPicture());
  // The portrait is overwritten with text that is no picture.
  writeFile(tree.path() / u8Path("张三") / u8Path("人脸.jpg"), "text, not a picture");
  // The card is clicked first so that clicking the portrait changes the selection and loads the
  // file again.
  click("身份证正面.jpg");
  click("人脸.jpg");
  // A file that cannot be shown as a picture leaves the preview without one.
  EXPECT_FALSE(preview->showsPicture());
}

TEST_F(WindowRunTest, SettingsComeBackAtTheNextStartAndTheDialogOpensAtTheLastFolder) {
  listTree();
  at<QComboBox>("suffixCombo")->setCurrentIndex(1);
  at<QLineEdit>("idKeywordEdit")->setText("证");
  at<QLineEdit>("portraitKeywordEdit")->setText("像");
  at<QLineEdit>("separatorEdit")->setText("_");
  at<QRadioButton>("nameFirstRadio")->setChecked(true);
  at<QSpinBox>("qpsSpin")->setValue(7);
  window->close();

  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(at<QComboBox>("suffixCombo")->currentIndex(), 1);
  EXPECT_EQ(at<QLineEdit>("idKeywordEdit")->text(), "证");
  EXPECT_EQ(at<QLineEdit>("portraitKeywordEdit")->text(), "像");
  EXPECT_EQ(at<QLineEdit>("separatorEdit")->text(), "_");
  EXPECT_TRUE(at<QRadioButton>("nameFirstRadio")->isChecked());
  EXPECT_EQ(at<QSpinBox>("qpsSpin")->value(), 7);
  listTree();
  // One dialog per listing: the first starts with no folder remembered, the second at the folder
  // listed before the restart.
  ASSERT_EQ(dialogStarts.size(), 2);
  EXPECT_TRUE(dialogStarts[0].isEmpty());
  EXPECT_EQ(dialogStarts[1], utf8(tree.path()));
}

}  // namespace
}  // namespace idr::test
