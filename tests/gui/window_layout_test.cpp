/*
 * Checks the main window's fixed form right after it is shown: each control's Qt class, parent,
 * geometry, caption and visibility, then the window's size, title and title-bar buttons. Further
 * tests cover the start-up state of the settings, the edit boxes, the secret-key label's link and
 * which widgets accept drops. Each TEST_F gets a new fixture, so every test starts from a newly
 * built window that SetUp has shown and waited to be exposed. Controls are looked up by object
 * name through the shared `control` helper, and captions are read through `shownText`.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "app/picture_preview.h"
#include "window_test_helpers.h"

namespace idr::test {
namespace {

// One expected control. The test compares the live widget with every field of a row.
struct ControlRow {
  const char* identifier;
  const char* kind;  // Qt class the control is, or derives from
  const char* parent;
  // Position and size within the parent, as QWidget::geometry reports it, not on the screen.
  QRect geometry;
  // An empty string still has to match, so an empty caption means the control must show nothing.
  const char* caption;  // nullptr: not fixed
};

// The window's controls as the user finds them right after start.
const ControlRow kControls[] = {
    {"previewGroup", "QGroupBox", "MainWindow", {0, 4, 296, 224}, "图片预览"},
    {"previewPicture", "QLabel", "previewGroup", {8, 24, 280, 184}, ""},
    {"statusLabel",
     "QLabel",
     "previewPicture",
     {23, 79, 240, 40},
     "等待识别   此处支持直接拖拽单证件照识别"},
    {"resultGroup", "QGroupBox", "MainWindow", {1, 232, 295, 72}, "识别结果"},
    {"resultEdit", "QPlainTextEdit", "resultGroup", {6, 18, 279, 30}, ""},
    {"apiKeyLabel", "QLabel", "MainWindow", {8, 312, 104, 32}, "百度API Key"},
    {"apiKeyEdit", "QLineEdit", "MainWindow", {8, 352, 280, 24}, ""},
    {"secretKeyLabel", "QLabel", "MainWindow", {8, 392, 104, 32}, "百度ASecret Key"},
    {"secretKeyEdit", "QLineEdit", "MainWindow", {8, 432, 280, 24}, ""},
    {"creditLabel", "QLabel", "MainWindow", {64, 472, 128, 32}, nullptr},
    {"pictureList", "QTreeView", "MainWindow", {304, 8, 832, 504}, nullptr},
    {"suffixLabel", "QLabel", "MainWindow", {1152, 16, 88, 24}, "图片后缀名称"},
    {"suffixCombo", "QComboBox", "MainWindow", {1264, 16, 232, 24}, ".jpg"},
    {"idKeywordLabel", "QLabel", "MainWindow", {1152, 48, 88, 24}, "证件图关键词"},
    {"idKeywordEdit", "QLineEdit", "MainWindow", {1264, 48, 232, 24}, "身份证正面"},
    {"portraitKeywordLabel", "QLabel", "MainWindow", {1152, 80, 88, 24}, "人像图关键词"},
    {"portraitKeywordEdit", "QLineEdit", "MainWindow", {1264, 80, 232, 24}, "人脸"},
    {"separatorLabel", "QLabel", "MainWindow", {1152, 112, 88, 24}, "姓名证件分隔符"},
    {"separatorEdit", "QLineEdit", "MainWindow", {1264, 112, 232, 24}, "-"},
    {"orderGroup", "QGroupBox", "MainWindow", {1168, 152, 336, 88}, ""},
    {"idFirstRadio", "QRadioButton", "orderGroup", {16, 16, 200, 24}, "证件号码-姓名"},
    {"nameFirstRadio", "QRadioButton", "orderGroup", {16, 48, 200, 24}, "姓名-证件号码"},
    {"openFolderButton", "QPushButton", "MainWindow", {1152, 248, 136, 48}, "打开图片文件夹"},
    {"startButton", "QPushButton", "MainWindow", {1312, 248, 136, 48}, "开始更改"},
    {"logEdit", "QPlainTextEdit", "MainWindow", {1145, 320, 472, 189}, ""},
};

class WindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // The window is built along with the fixture, before SetUp shows it, and is destroyed with the
  // fixture after each test.
  MainWindow window;
};

TEST_F(WindowLayoutTest, EveryControlHasItsKindParentPlaceAndCaption) {
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.identifier);
    QWidget* widget = control(window, row.identifier);
    ASSERT_NE(widget, nullptr);
    // inherits() follows the meta-object chain, so a subclass passes too; previewPicture is read
    // below as a PicturePreview but listed here as "QLabel".
    EXPECT_TRUE(widget->inherits(row.kind)) << widget->metaObject()->className();
    ASSERT_NE(widget->parentWidget(), nullptr);
    // The parent is matched by objectName, so the window itself must carry the object name
    // "MainWindow".
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(row.parent));
    // For example, statusLabel must sit at 23,79 inside previewPicture, not inside the window.
    EXPECT_EQ(widget->geometry(), row.geometry);
    EXPECT_TRUE(widget->isVisible());
    if (row.caption != nullptr) {
      EXPECT_EQ(shownText(widget), QString::fromUtf8(row.caption));
    }
  }
  // creditLabel has no fixed caption in the table, but it must still show some text.
  EXPECT_FALSE(shownText(control(window, "creditLabel")).isEmpty());
}

TEST_F(WindowLayoutTest, WindowIsFixedAt1640By554WithoutMaximise) {
  EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("证件识别")));
  EXPECT_GT(window.windowTitle().size(), QStringLiteral("证件识别").size());  // and a credit
  EXPECT_EQ(window.frameGeometry().size(), QSize(1640, 554));
  // Asking for 800x400 must leave the frame at 1640x554; this shows that resizing is blocked and
  // the size is not just a default.
  window.resize(800, 400);
  EXPECT_EQ(window.frameGeometry().size(), QSize(1640, 554));
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(WindowLayoutTest, SettingsStartInTheirInitialState) {
  auto* suffix = control<QComboBox>(window, "suffixCombo");
  ASSERT_NE(suffix, nullptr);
  EXPECT_FALSE(suffix->isEditable());
  EXPECT_EQ(suffix->currentIndex(), 0);
  // ASSERT rather than EXPECT, so that the itemText calls below only run when indexes 0 to 2
  // exist.
  ASSERT_EQ(suffix->count(), 3);
  EXPECT_EQ(suffix->itemText(0), ".jpg");
  EXPECT_EQ(suffix->itemText(1), ".png");
  EXPECT_EQ(suffix->itemText(2), ".bmp");

  auto* idFirst = control<QRadioButton>(window, "idFirstRadio");
  auto* nameFirst = control<QRadioButton>(window, "nameFirstRadio");
  // `control` returns nullptr after recording a failure, so both pointers are checked before they
  // are used.
  ASSERT_TRUE(idFirst && nameFirst);
  EXPECT_TRUE(idFirst->isChecked());
  EXPECT_FALSE(nameFirst->isChecked());
  // One group: choosing one clears the other.
  QTest::mouseClick(nameFirst, Qt::LeftButton);
  EXPECT_TRUE(nameFirst->isChecked());
  EXPECT_FALSE(idFirst->isChecked());
  QTest::mouseClick(idFirst, Qt::LeftButton);
  EXPECT_TRUE(idFirst->isChecked());
  EXPECT_FALSE(nameFirst->isChecked());

  auto* list = control<QTreeView>(window, "pictureList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_EQ(list->model()->columnCount(), 1);
  EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "图片地址");
  // The single column is as wide as the 832-pixel list in the table.
  EXPECT_EQ(list->header()->sectionSize(0), 832);

  EXPECT_FALSE(control<PicturePreview>(window, "previewPicture")->showsPicture());
}

TEST_F(WindowLayoutTest, EditBoxesTakeLongTextsAndMultiLineOnesWrap) {
  // 40000 characters is more than QLineEdit's default maxLength of 32767, so the round trip only
  // holds if each box's limit has been raised.
  const QString longText(40000, QLatin1Char('k'));
  for (const char* name :
       {"apiKeyEdit", "secretKeyEdit", "separatorEdit", "idKeywordEdit", "portraitKeywordEdit"}) {
    SCOPED_TRACE(name);
    auto* edit = control<QLineEdit>(window, name);
    ASSERT_NE(edit, nullptr);
    edit->setText(longText);
    EXPECT_EQ(edit->text(), longText);
    EXPECT_FALSE(edit->isReadOnly());
  }
  for (const char* name : {"resultEdit", "logEdit"}) {
    SCOPED_TRACE(name);
    auto* edit = control<QPlainTextEdit>(window, name);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    edit->setFocus();
    // Typing "ab", Return, "cd" must give "ab\ncd": Return has to reach the box as a line break,
    // and the box starts empty, as the table requires.
    QTest::keyClicks(edit, "ab");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "cd");
    EXPECT_EQ(edit->toPlainText(), "ab\ncd");
  }
}

// Records the addresses that the desktop would open.
class OpenedPages : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> pages;

 public slots:
  // QDesktopServices calls this slot by its name, "open", which is why the class needs Q_OBJECT
  // and the moc include at the end of the file.
  void open(const QUrl& url) { pages << url; }
};

TEST_F(WindowLayoutTest, PressingTheSecretKeyLabelOpensTheKeyPageEveryTime) {
  OpenedPages opened;
  // While this is registered, any https URL the window opens is recorded here instead of being
  // passed to the desktop.
  QDesktopServices::setUrlHandler("https", &opened, "open");
  QTest::mousePress(control(window, "secretKeyLabel"), Qt::LeftButton);
  QTest::mousePress(control(window, "secretKeyLabel"), Qt::LeftButton);
  QTest::mousePress(control(window, "secretKeyLabel"), Qt::RightButton);
  QTest::mousePress(control(window, "apiKeyLabel"), Qt::LeftButton);
  QTest::mousePress(control(window, "creditLabel"), Qt::LeftButton);
  // The handler is removed before any ASSERT can end the test, so it never outlives the local
  // `opened`.
  QDesktopServices::unsetUrlHandler("https");
  // Of the five presses, only the two left presses on secretKeyLabel may open a page; the right
  // press and the presses on the other two labels must not.
  ASSERT_EQ(opened.pages.size(), 2);
  EXPECT_EQ(opened.pages[0], MainWindow::keyManagementPage());
  EXPECT_EQ(opened.pages[1], MainWindow::keyManagementPage());
  EXPECT_EQ(opened.pages[0].host(), "console.bce.baidu.com");
}

TEST_F(WindowLayoutTest, OnlyTheWindowTakesDrops) {
  EXPECT_TRUE(window.acceptDrops());
  // findChildren searches the whole tree, so nested controls such as those inside group boxes must
  // also refuse drops.
  for (QWidget* child : window.findChildren<QWidget*>()) {
    EXPECT_FALSE(child->acceptDrops()) << child->objectName().toStdString();
  }
}

}  // namespace
}  // namespace idr::test

#include "window_layout_test.moc"
