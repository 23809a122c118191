#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <memory>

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
};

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

void expectEveryControlOnScreen(MainWindow& window, const std::vector<const char*>& identifiers) {
  const QRect screen = window.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window.frameGeometry()))
      << "window " << window.frameGeometry().width() << "x" << window.frameGeometry().height()
      << " on a screen of " << screen.width() << "x" << screen.height();
  for (const char* identifier : identifiers) {
    SCOPED_TRACE(identifier);
    QWidget* widget = control(window, identifier);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    EXPECT_TRUE(screen.contains(global));
    // Clipped by no parent and covered by no sibling.
    EXPECT_EQ(widget->visibleRegion().boundingRect(), widget->rect());
    // Not squeezed below the size its contents need.
    const QSize least = leastSize(*widget);
    EXPECT_GE(widget->width(), least.width()) << shownText(widget).toStdString();
    EXPECT_GE(widget->height(), least.height()) << shownText(widget).toStdString();
  }
}

class WindowOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<MainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(300);  // the window fits itself onto the screen once shown
  }

  std::unique_ptr<MainWindow> window;
};

TEST_F(WindowOnScreen, OpensAt1640By554WhereThereIsRoomAndFitsWhereThereIsNot) {
  const QSize room = window->screen()->availableGeometry().size();
  const QSize opening(1640, 554);
  EXPECT_EQ(window->frameGeometry().size(), opening.boundedTo(room));
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
  EXPECT_LT(window->minimumSizeHint().width(), 1280);
  EXPECT_LT(window->minimumSizeHint().height(), 554);
}

TEST_F(WindowOnScreen, IdleWindowShowsEveryControl) {
  expectEveryControlOnScreen(*window, {std::begin(kControls), std::end(kControls)});
  saveShots(*window, QStringLiteral("idle"));
}

}  // namespace
}  // namespace idr::test
