#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "app/log_view.h"
#include "app/picture_preview.h"
#include "app/text_conversion.h"
#include "fake_ocr_server.h"
#include "person_tree.h"
#include "temp_dir.h"
#include "window_test_helpers.h"

namespace idr::test {
namespace {

using idr::test::FakeOcrServer;
using idr::test::RecordedRequest;

class WindowWorkflowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunOptions options;
    options.service.baseUrl = server.httpUrl();
    options.copyFolder = textFromUtf8(sur.string());
    options.dataFolder = textFromUtf8((work.path() / "data").string());  // not the user's journals
    window = std::make_unique<MainWindow>(options);
    window->setFolderChooser([this](QWidget*, const QString& start) {
      dialogStarts << start;
      return chosenFolder;
    });
    window->setMessageShower([this](QWidget*, const QString& message) { messages << message; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  static Text textFromUtf8(const std::string& s) { return fromQString(QString::fromStdString(s)); }

  QString shown(const char* identifier) { return shownText(control(*window, identifier)); }
  // The persons the log accounts for, without the runs' summaries: a line each for those the
  // run reached, one line for all it did not.
  int logLines() {
    int persons = 0;
    static const QRegularExpression notReached(QStringLiteral("^未处理 (\\d+) 人："));
    for (const QString& line : window->log().lines()) {
      if (line.contains(QStringLiteral(" 处理成功")) || line.contains(QStringLiteral("处理失败：")))
        ++persons;
      const QRegularExpressionMatch match = notReached.match(line);
      if (match.hasMatch()) persons += match.captured(1).toInt();
    }
    return persons;
  }
  bool waitForListing() {
    return QTest::qWaitFor([&] { return !window->listingUnderWay(); }, kWaitMs);
  }

  // A folder per person, each with the identity card and the portrait.
  void addPerson(const std::string& folder, const std::string& number, const std::string& name) {
    writeIdCardPhoto(tree.path() / u8Path(folder) / u8Path("身份证正面.jpg"), number, name);
    writeFile(tree.path() / u8Path(folder) / u8Path("人脸.jpg"),
              jpegPicture(16, 16, "portrait of " + name));
  }

  // Lists `persons` person folders and starts a batch run against a slow service; returns once
  // the first recognition is under way.
  void startSlowRun(int persons, int delayMs) {
    // Each person has a number and a name of their own: a run renames no two after one card.
    static const char* const kNumbers[] = {"11010519491231002X", "110105198001010016",
                                           "110105198001010024", "110105198001010032"};
    static const char* const kNames[] = {"人甲", "人乙", "人丙", "人丁"};
    for (int i = 0; i < persons && i < 4; ++i)
      addPerson("p" + std::to_string(i), kNumbers[i], kNames[i]);
    chosenFolder = utf8(tree.path());
    window->onOpenFolderClicked();
    ASSERT_TRUE(waitForListing());
    control<QLineEdit>(*window, "apiKeyEdit")->setText("k");
    control<QLineEdit>(*window, "secretKeyEdit")->setText("s");
    server.setDelayMs(delayMs);
    server.setIdcardMode("slow");
    window->onStartClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("statusLabel") == "识别中 请等待"; }, kWaitMs));
  }

  FakeOcrServer server;
  test::TempDir tree;
  test::TempDir work;
  fs::path sur = work.path() / "sur";
  QString chosenFolder;
  QStringList dialogStarts;  // where each folder dialog opened
  QStringList messages;      // every message box the window showed
  std::unique_ptr<MainWindow> window;
};

TEST_F(WindowWorkflowsTest, DroppedPhotoEndsAsNumberDashNameInResultAndOnClipboard) {
  const fs::path photo = tree.path() / u8Path("拖放") / "card.jpg";
  writeIdCardPhoto(photo, "11010519491231002X", "张三");
  // Order and separator are for batch runs only.
  control<QRadioButton>(*window, "nameFirstRadio")->setChecked(true);
  control<QLineEdit>(*window, "separatorEdit")->setText("_");
  QGuiApplication::clipboard()->clear();

  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(utf8(photo))});
  data->setText(utf8(photo));
  std::unique_ptr<QMimeData> owner(data);
  ASSERT_TRUE(dropOnto(*window, data));

  // The clipboard is filled last, once resultEdit holds the whole result.
  ASSERT_TRUE(
      QTest::qWaitFor([] { return !QGuiApplication::clipboard()->text().isEmpty(); }, kWaitMs));
  const QString result = shown("resultEdit");
  EXPECT_TRUE(result.startsWith("11010519491231002X-张三\n")) << result.toStdString();
  EXPECT_EQ(QString(result).remove("11010519491231002X-张三").count('\n'), result.size() - 21);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(result).replace("\n", "\r\n"));
  EXPECT_TRUE(control<PicturePreview>(*window, "previewPicture")->showsPicture());
  EXPECT_EQ(control<PicturePreview>(*window, "previewPicture")->picture().str(), readFile(photo));
}

// A photo that cannot be read leaves nobody's text on the clipboard, and the log says so.
TEST_F(WindowWorkflowsTest, AFailedDropEmptiesTheClipboard) {
  const fs::path photo = tree.path() / "card.jpg";
  writeIdCardPhoto(photo, "11010519491231002X", "张三");
  ASSERT_TRUE(dropFile(*window, photo));
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return QGuiApplication::clipboard()->text().startsWith("11010519491231002X-张三"); },
      kWaitMs));

  const fs::path other = tree.path() / "other.jpg";
  writeFile(other, "not a picture");
  ASSERT_TRUE(dropFile(*window, other));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return QGuiApplication::clipboard()->text().isEmpty(); }, kWaitMs));
  ASSERT_FALSE(window->log().lines().isEmpty());
  EXPECT_TRUE(window->log().lines().last().startsWith("拖放的图片未能识别，剪贴板已清空："))
      << window->log().lines().last().toStdString();
}

TEST_F(WindowWorkflowsTest, DroppingTextOrAWebLinkDoesNothing) {
  QMimeData text;
  text.setText("11010519491231002X");
  EXPECT_FALSE(dropOnto(*window, &text));
  QMimeData link;
  link.setUrls({QUrl("https://example.com/card.jpg")});
  EXPECT_FALSE(dropOnto(*window, &link));
  QTest::qWait(300);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(shown("resultEdit"), "");
  EXPECT_FALSE(control<PicturePreview>(*window, "previewPicture")->showsPicture());
}

// The names in a folder, one a line, for a failure's message.
std::string namesIn(const fs::path& folder) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) names += u8String(entry.path()) + "\n";
  return names;
}

TEST_F(WindowWorkflowsTest, BatchRunClickedThroughTheWindowRenamesEachPortrait) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310046", "李四");
  writeFile(tree.path() / "notes.png", "not listed with .jpg selected");

  QTest::mouseClick(control<QPushButton>(*window, "openFolderButton"), Qt::LeftButton);
  chosenFolder = utf8(tree.path());
  QTest::mouseClick(control<QPushButton>(*window, "openFolderButton"), Qt::LeftButton);
  ASSERT_TRUE(waitForListing());
  auto* list = control<QTreeView>(*window, "pictureList");
  ASSERT_EQ(list->model()->rowCount(), 4);  // the cancelled dialog listed nothing
  for (int row = 0; row < 4; ++row) {
    EXPECT_TRUE(list->model()->index(row, 0).data().toString().startsWith(utf8(tree.path())));
  }

  QTest::keyClicks(control<QLineEdit>(*window, "apiKeyEdit"), "my-api-key");
  QTest::keyClicks(control<QLineEdit>(*window, "secretKeyEdit"), "my-secret-key");
  QTest::mouseClick(control<QPushButton>(*window, "startButton"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return logLines() == 2; }, kWaitMs))
      << shown("logEdit").toStdString();

  const QStringList log = window->log().lines();
  EXPECT_TRUE(log.contains("11010519491231002X-张三 处理成功")) << shown("logEdit").toStdString();
  EXPECT_TRUE(log.contains("110105194912310046-李四 处理成功")) << shown("logEdit").toStdString();
  EXPECT_EQ(readFile(tree.path() / u8Path("张三") / u8Path("11010519491231002X-张三.jpg")),
            jpegPicture(16, 16, "portrait of 张三"))
      << namesIn(tree.path() / u8Path("张三"));
  EXPECT_EQ(readFile(tree.path() / u8Path("李四") / u8Path("110105194912310046-李四.jpg")),
            jpegPicture(16, 16, "portrait of 李四"));
  EXPECT_FALSE(fs::exists(tree.path() / u8Path("张三") / u8Path("人脸.jpg")));
  EXPECT_EQ(readFile(sur / u8Path("11010519491231002X-张三.jpg")),
            jpegPicture(16, 16, "portrait of 张三"));
  EXPECT_EQ(readFile(sur / u8Path("110105194912310046-李四.jpg")),
            jpegPicture(16, 16, "portrait of 李四"));
  const RecordedRequest token = server.requests().front();
  EXPECT_NE(token.body.find("client_id=my-api-key"), std::string::npos) << token.body;
}

// Each person's folder holds the portrait under exactly one name: never both, never none.
int countRenamedCheckingNoneIsHalfDone(const fs::path& root, int persons) {
  int renamed = 0;
  for (int i = 0; i < persons; ++i) {
    const fs::path folder = root / ("p" + std::to_string(i));
    int portraits = 0;
    for (const auto& entry : fs::directory_iterator(folder))
      portraits += entry.path().filename() == u8Path("身份证正面.jpg") ? 0 : 1;
    const bool original = fs::exists(folder / u8Path("人脸.jpg"));
    const bool renamedPortrait = !original && portraits == 1;
    EXPECT_EQ(portraits, 1) << folder;
    renamed += renamedPortrait ? 1 : 0;
  }
  return renamed;
}

TEST_F(WindowWorkflowsTest, ClosingDuringARunEndsItsTransfersAndReportsEveryPerson) {
  constexpr int kPersons = 4;
  ASSERT_NO_FATAL_FAILURE(startSlowRun(kPersons, 400));
  EXPECT_FALSE(window->close());  // not yet: a recognition is under way
  // The window is held up while the run ends (as on a busy machine) and the user closes it again:
  // the worker is idle by then, but its reports still wait in the window's queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(window->close());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs));

  // The reads under way are ended, not waited for; nobody is half done, and each person has
  // a line: renamed, or not attempted.
  const int renamed = countRenamedCheckingNoneIsHalfDone(tree.path(), kPersons);
  EXPECT_LT(renamed, kPersons);
  EXPECT_EQ(logLines(), kPersons);
  window.reset();
}

TEST_F(WindowWorkflowsTest, ClosingDuringAListingStopsItAndClosesWhenItHasEnded) {
  for (int i = 0; i < 30; ++i) writeFile(tree.path() / std::to_string(i) / "a.jpg", "");
  chosenFolder = utf8(tree.path());
  QAbstractItemModel* rows = control<QTreeView>(*window, "pictureList")->model();
  window->onOpenFolderClicked();
  ASSERT_TRUE(window->listingUnderWay());
  // The buttons that cannot run during a listing say so.
  for (const char* button : {"openFolderButton", "startButton", "previewButton", "clearListButton"})
    EXPECT_FALSE(control<QPushButton>(*window, button)->isEnabled()) << button;
  EXPECT_TRUE(control<QPushButton>(*window, "stopButton")->isEnabled());
  EXPECT_FALSE(window->close());  // not yet: the walk is under way
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs));
  EXPECT_FALSE(window->listingUnderWay());
  EXPECT_LE(rows->rowCount(), 30);
}

TEST_F(WindowWorkflowsTest, DestroyingTheWindowDuringARunNeitherHangsNorHalfRenames) {
  constexpr int kPersons = 3;
  ASSERT_NO_FATAL_FAILURE(startSlowRun(kPersons, 300));
  window.reset();  // the run is let go and waited for
  countRenamedCheckingNoneIsHalfDone(tree.path(), kPersons);
}

}  // namespace
}  // namespace idr::test
