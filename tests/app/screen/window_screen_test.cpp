#include <memory>

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/text_conversion.h"
#include "fake_key_store.h"
#include "fake_ocr_server.h"
#include "temp_dir.h"
#include "window_test_helpers.h"

namespace idr::test {
namespace {

// Every control a user works with; each must be wholly on the screen and not hidden behind
// another one or cut off by its frame.
const char* const kControls[] = {
    "previewGroup",
    "previewPicture",
    "statusLabel",
    "resultGroup",
    "resultEdit",
    "apiKeyLabel",
    "apiKeyEdit",
    "secretKeyLabel",
    "secretKeyEdit",
    "creditLabel",
    "pictureList",
    "suffixLabel",
    "suffixCombo",
    "idKeywordLabel",
    "idKeywordEdit",
    "portraitKeywordLabel",
    "portraitKeywordEdit",
    "separatorLabel",
    "separatorEdit",
    "orderGroup",
    "idFirstRadio",
    "nameFirstRadio",
    "openFolderButton",
    "startButton",
    "logEdit",
    "showSecretButton",
    "rememberKeysBox",
    "engineCombo",
    "qpsSpin",
    "previewButton",
    "stopButton",
    "undoButton",
    "redoButton",
    "rosterButton",
    "runProgress",
    "copyLogButton",
    "saveLogButton",
    "clearListButton",
    "copyFolderLabel",
    "copyFolderEdit",
    "chooseCopyFolderButton",
    "openCopyFolderButton",
};

// Whether the screen has room for the window's controls at their least sizes; on a smaller one
// (1920 x 1080 at 200 %: 960 x 540) the window scrolls.
bool roomForEveryControl(const QScreen& screen) {
  return screen.availableGeometry().width() >= 1280 && screen.availableGeometry().height() >= 700;
}

// Saves the window and the whole screen under IDR_SCREENSHOT_DIR, when it is set.
void saveShots(QWidget& window, const QString& scene) {
  const QString folder = qEnvironmentVariable("IDR_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QTest::qWait(200);  // let the last repaint land
  window.grab().save(QDir(folder).filePath(QStringLiteral("window-%1.png").arg(scene)));
  window.screen()->grabWindow(0).save(
      QDir(folder).filePath(QStringLiteral("screen-%1.png").arg(scene)));
}

// The least size a layout gives the widget: a minimum set on it wins over its hint.
QSize leastSize(const QWidget& widget) {
  const QSize set = widget.minimumSize();
  const QSize hint = widget.minimumSizeHint();
  const QSizePolicy policy = widget.sizePolicy();
  const int width = set.width() > 0                                     ? set.width()
                    : policy.horizontalPolicy() == QSizePolicy::Ignored ? 0
                                                                        : hint.width();
  const int height = set.height() > 0                                  ? set.height()
                     : policy.verticalPolicy() == QSizePolicy::Ignored ? 0
                                                                       : hint.height();
  return {width, height};
}

// Every control is on the screen, or, where the screen is too small for all of them, is brought
// there by the window's scrolling.
void expectEveryControlOnScreen(MainWindow& window, const std::vector<const char*>& identifiers) {
  const QRect screen = window.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window.frameGeometry()))
      << "window " << window.frameGeometry().width() << "x" << window.frameGeometry().height()
      << " on a screen of " << screen.width() << "x" << screen.height();
  auto* scroll = control<QScrollArea>(window, "windowScroll");
  ASSERT_NE(scroll, nullptr);
  if (roomForEveryControl(*window.screen())) {
    // Where there is room the window keeps its layout: nothing to scroll.
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
  }
  for (const char* identifier : identifiers) {
    SCOPED_TRACE(identifier);
    QWidget* widget = control(window, identifier);
    ASSERT_NE(widget, nullptr);
    // Scrolled to as a user would scroll to it (a box's own scrolling goes to its caret only).
    const QRect inContent(widget->mapTo(scroll->widget(), QPoint(0, 0)), widget->size());
    scroll->ensureVisible(inContent.center().x(), inContent.center().y(), inContent.width() / 2 + 1,
                          inContent.height() / 2 + 1);
    QTest::qWait(20);
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    EXPECT_TRUE(screen.contains(global));
    // The status is hidden between two recognitions and keeps its place meanwhile.
    if (!widget->isVisible() && QLatin1String(identifier) == QLatin1String("statusLabel")) continue;
    EXPECT_TRUE(widget->isVisible());
    // Clipped by no parent and covered by no sibling (a list or a log taller than a small
    // screen is seen a part at a time).
    const QSize view = scroll->viewport()->size();
    if (widget->width() <= view.width() && widget->height() <= view.height()) {
      EXPECT_EQ(widget->visibleRegion().boundingRect(), widget->rect());
    }
    // Not squeezed below the size its contents need.
    const QSize least = leastSize(*widget);
    EXPECT_GE(widget->width(), least.width()) << shownText(widget).toStdString();
    EXPECT_GE(widget->height(), least.height()) << shownText(widget).toStdString();
  }
}

class WindowOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    RunOptions options;
    options.service.baseUrl = server.httpUrl();
    options.copyFolder = fromQString(utf8(work.path() / "sur"));
    options.dataFolder = fromQString(utf8(work.path() / "data"));  // not the user's journals
    WindowServices services;
    services.keyStore = &keyStore;
    // As on a machine with the offline engine installed: the window starts with it until keys
    // are typed. The scenes never read with it.
    services.engines[CardEngine::offline] =
        [](const RunOptions&, const std::shared_ptr<TokenCache>&) -> std::unique_ptr<CardReader> {
      return nullptr;
    };
    window = std::make_unique<MainWindow>(options, services);
    window->setFolderChooser([this](QWidget*, const QString&) { return utf8(tree.path()); });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(300);  // the window fits itself onto the screen once shown
  }

  template <class Widget = QWidget>
  Widget* at(const char* identifier) {
    return control<Widget>(*window, identifier);
  }
  void addPerson(const std::string& folder, const std::string& number, const std::string& name) {
    writeIdCardPhoto(tree.path() / u8Path(folder) / u8Path("身份证正面.jpg"), number, name);
    writeFile(tree.path() / u8Path(folder) / u8Path("人脸.jpg"), "portrait of " + name);
  }
  void listAndType() {
    window->onOpenFolderClicked();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->listingUnderWay(); }, kWaitMs));
    at<QLineEdit>("apiKeyEdit")->setText("Rk3tQ8vNw2LmZp7XcJ4dHs9a");
    at<QLineEdit>("secretKeyEdit")->setText("secret-key-of-the-account");
  }
  std::vector<const char*> everyControl() { return {std::begin(kControls), std::end(kControls)}; }

  FakeOcrServer server;
  FakeKeyStore keyStore;
  TempDir tree;
  TempDir work;
  std::unique_ptr<MainWindow> window;
};

TEST_F(WindowOnScreen, OpensAt1640By860WhereThereIsRoomAndFitsWhereThereIsNot) {
  const QSize room = window->screen()->availableGeometry().size();
  const QSize opening(1640, 860);
  EXPECT_EQ(window->frameGeometry().size(), opening.boundedTo(room));
  EXPECT_LT(window->minimumSizeHint().width(), 1280);
  EXPECT_LT(window->minimumSizeHint().height(), 554);
}

TEST_F(WindowOnScreen, IdleWindowShowsEveryControl) {
  expectEveryControlOnScreen(*window, everyControl());
  saveShots(*window, QStringLiteral("idle"));
}

TEST_F(WindowOnScreen, DuringARunEveryControlStaysOnScreen) {
  const char* const names[] = {"张三", "李四", "王五", "赵六", "孙七", "周八"};
  const char* const numbers[] = {"11010519491231002X", "110105194912310038", "110101199003074514",
                                 "110101199003075314", "11010119900307387X", "110101199003071233"};
  for (int i = 0; i < 6; ++i) addPerson(names[i], numbers[i], names[i]);
  listAndType();
  server.setDelayMs(1500);
  server.setIdcardMode("slow");
  window->onStartClicked();
  auto* progress = at<QProgressBar>("runProgress");
  ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 2; }, kWaitMs));
  const fs::path dropped = work.path() / u8Path("拖放") / "card.jpg";
  writeIdCardPhoto(dropped, "110101199003072316", "吴九");
  ASSERT_TRUE(dropFile(*window, dropped));
  expectEveryControlOnScreen(*window, everyControl());
  EXPECT_TRUE(at("queueLabel")->isVisible());
  saveShots(*window, QStringLiteral("running"));
  window->onStopClicked();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->runUnderWay(); }, kWaitMs));
}

TEST_F(WindowOnScreen, AfterARunWithFailuresEveryControlStaysOnScreen) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310038", "李四");
  // No portrait beside the card, and a card the service cannot read.
  writeIdCardPhoto(tree.path() / u8Path("王五") / u8Path("身份证正面.jpg"), "110101199003074514",
                   "王五");
  writeFile(tree.path() / u8Path("赵六") / u8Path("身份证正面.jpg"), "not a picture of a card");
  writeFile(tree.path() / u8Path("赵六") / u8Path("人脸.jpg"), "portrait");
  listAndType();
  window->onStartClicked();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->runUnderWay(); }, kWaitMs));
  expectEveryControlOnScreen(*window, everyControl());
  saveShots(*window, QStringLiteral("failures"));
}

TEST_F(WindowOnScreen, APreviewShowsItsPlanWithANameToConfirm) {
  addPerson("张三", "11010519491231002X", "张三");
  addPerson("李四", "110105194912310038", "李四");
  // A name the checks refuse: the user may type it into the plan.
  addPerson("王五", "110101199003074514", "王5");
  listAndType();
  window->onPreviewClicked();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->runUnderWay(); }, kWaitMs));
  std::vector<const char*> shown = everyControl();
  shown.push_back("planTable");
  shown.push_back("failuresOnlyBox");
  expectEveryControlOnScreen(*window, shown);
  saveShots(*window, QStringLiteral("plan"));
}

}  // namespace
}  // namespace idr::test
