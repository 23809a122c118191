/*
 * Builds the main window with its default constructor and checks it as a user finds it after
 * start. Each control, found by object name, must have the expected class, column, vertical order
 * and caption. The window must resize and give added width to the picture list, and settings start
 * at their defaults. Edit boxes take long text, the secret is masked until shown, and the
 * secret-key label opens the key page. Only the window takes drops. Lookups go through control()
 * by object name, so renaming an object breaks these tests.
 */
#include <map>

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
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include "app/picture_preview.h"
#include "window_test_helpers.h"

namespace idr::test {
namespace {

// Where a control sits: the window has three columns, as it always had.
enum class Column { left, middle, right };

// One expected control. An empty caption demands empty shown text, while nullptr skips the caption
// check.
struct ControlRow {
  const char* identifier;
  const char* kind;  // Qt class the control is, or derives from
  Column column;
  const char* caption;  // nullptr: not fixed
};

// The window's controls as the user finds them right after start, each column top to bottom.
const ControlRow kControls[] = {
    {"previewGroup", "QGroupBox", Column::left, "图片预览"},
    {"previewPicture", "QLabel", Column::left, ""},
    {"statusLabel", "QLabel", Column::left, "等待识别   此处支持直接拖拽单证件照识别"},
    {"resultGroup", "QGroupBox", Column::left, "识别结果"},
    {"resultEdit", "QPlainTextEdit", Column::left, ""},
    {"apiKeyLabel", "QLabel", Column::left, "百度API Key"},
    {"apiKeyEdit", "QLineEdit", Column::left, ""},
    {"secretKeyLabel", "QLabel", Column::left, "百度ASecret Key"},
    {"secretKeyEdit", "QLineEdit", Column::left, ""},
    {"rememberKeysBox", "QCheckBox", Column::left, "记住密钥"},
    {"engineCombo", "QComboBox", Column::left, nullptr},
    {"creditLabel", "QLabel", Column::left, nullptr},
    {"pictureList", "QTreeView", Column::middle, nullptr},
    {"suffixLabel", "QLabel", Column::right, "图片后缀名称"},
    {"idKeywordLabel", "QLabel", Column::right, "证件图关键词"},
    {"portraitKeywordLabel", "QLabel", Column::right, "人像图关键词"},
    {"separatorLabel", "QLabel", Column::right, "姓名证件分隔符"},
    {"orderGroup", "QGroupBox", Column::right, ""},
    {"openFolderButton", "QPushButton", Column::right, "打开图片文件夹"},
    {"previewButton", "QPushButton", Column::right, "预览"},
    {"runProgress", "QProgressBar", Column::right, nullptr},
    {"logEdit", "QPlainTextEdit", Column::right, ""},
    {"copyLogButton", "QPushButton", Column::right, "复制日志"},
};

// Controls that sit beside the one before them in the table rather than below it.
const ControlRow kBesideControls[] = {
    {"suffixCombo", "QComboBox", Column::right, ".jpg"},
    {"idKeywordEdit", "QLineEdit", Column::right, "身份证正面"},
    {"portraitKeywordEdit", "QLineEdit", Column::right, "人脸"},
    {"separatorEdit", "QLineEdit", Column::right, "-"},
    {"idFirstRadio", "QRadioButton", Column::right, "证件号码-姓名"},
    {"nameFirstRadio", "QRadioButton", Column::right, "姓名-证件号码"},
    {"startButton", "QPushButton", Column::right, "开始更改"},
    {"stopButton", "QPushButton", Column::right, "停止"},
    {"undoButton", "QPushButton", Column::right, "撤销上次更改"},
    {"redoButton", "QPushButton", Column::right, "重做"},
    {"rosterButton", "QPushButton", Column::right, "导出名册…"},
    {"saveLogButton", "QPushButton", Column::right, "保存日志"},
    {"showSecretButton", "QToolButton", Column::left, "显示"},
};

// The window is shown and exposed first, so geometry and visibility come from a real layout rather
// than from hidden widgets.
class WindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Window coordinates let controls from different nested layouts be compared with the picture
  // list.
  QRect placeOf(QWidget* widget) {
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
  }
  MainWindow window;
};

TEST_F(WindowLayoutTest, EveryControlHasItsKindColumnAndCaption) {
  // The list divides the columns: left controls end at or before its left edge, and right ones
  // start at or after its right edge. Middle ones are not placed.
  const QRect list = placeOf(control(window, "pictureList"));
  std::map<Column, int> lastTop;
  // below asks that the row not start above the previous below-row of its column; beside rows are
  // checked for kind, column and caption only.
  auto check = [&](const ControlRow& row, bool below) {
    SCOPED_TRACE(row.identifier);
    QWidget* widget = control(window, row.identifier);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->inherits(row.kind)) << widget->metaObject()->className();
    EXPECT_TRUE(widget->isVisible());
    const QRect place = placeOf(widget);
    switch (row.column) {
      case Column::left:
        EXPECT_LE(place.right(), list.left());
        break;
      case Column::middle:
        break;
      case Column::right:
        EXPECT_GE(place.left(), list.right());
        break;
    }
    if (below) {
      // The map defaults each column to 0, so its first control always passes; equal tops are
      // allowed.
      EXPECT_GE(place.top(), lastTop[row.column]) << "above the control before it";
      lastTop[row.column] = place.top();
    }
    if (row.caption != nullptr) {
      // Compared exactly with the UTF-8 caption, spaces included.
      EXPECT_EQ(shownText(widget), QString::fromUtf8(row.caption));
    }
  };
  for (const ControlRow& row : kControls) check(row, true);
  for (const ControlRow& row : kBesideControls) check(row, false);
  // The credit label has no fixed caption but must not be empty.
  EXPECT_FALSE(shownText(control(window, "creditLabel")).isEmpty());
}

TEST_F(WindowLayoutTest, WindowCanBeResizedAndMaximised) {
  EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("证件识别")));
  EXPECT_GT(window.windowTitle().size(), QStringLiteral("证件识别").size());  // and a credit
  const QSize before = window.size();
  // Growing by 100 x 80 must be honoured exactly, so no maximum size pins the window.
  window.resize(before + QSize(100, 80));
  EXPECT_EQ(window.size(), before + QSize(100, 80));
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  // The controls follow, once the window is wide enough for them: the list takes the room that
  // is added.
  window.resize(1400, 600);
  // The wait lets the layout settle after each resize before widths are read.
  QTest::qWait(20);
  const int listWidth = control(window, "pictureList")->width();
  window.resize(window.size() + QSize(200, 0));
  QTest::qWait(20);
  // All 200 added pixels must go to the list: a list w wide at 1400 is w + 200 at 1600, so no
  // other control stretches.
  EXPECT_EQ(control(window, "pictureList")->width(), listWidth + 200);
}

TEST_F(WindowLayoutTest, SettingsStartInTheirInitialState) {
  auto* suffix = control<QComboBox>(window, "suffixCombo");
  ASSERT_NE(suffix, nullptr);
  EXPECT_FALSE(suffix->isEditable());
  // Three fixed choices with .jpg first and selected; a user cannot type another.
  EXPECT_EQ(suffix->currentIndex(), 0);
  ASSERT_EQ(suffix->count(), 3);
  EXPECT_EQ(suffix->itemText(0), ".jpg");
  EXPECT_EQ(suffix->itemText(1), ".png");
  EXPECT_EQ(suffix->itemText(2), ".bmp");

  auto* idFirst = control<QRadioButton>(window, "idFirstRadio");
  auto* nameFirst = control<QRadioButton>(window, "nameFirstRadio");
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
  // The single column fills the viewport exactly, leaving no gap beside the path column.
  EXPECT_EQ(list->header()->sectionSize(0), list->viewport()->width());

  // No picture shows before one is chosen.
  EXPECT_FALSE(control<PicturePreview>(window, "previewPicture")->showsPicture());
}

TEST_F(WindowLayoutTest, EditBoxesTakeLongTextsAndMultiLineOnesWrap) {
  // 40000 characters exceed QLineEdit's default maximum length of 32767, so each box needs a
  // larger limit for the text to come back whole.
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
  auto* result = control<QPlainTextEdit>(window, "resultEdit");
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->isReadOnly());
  EXPECT_EQ(result->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  result->setFocus();
  QTest::keyClicks(result, "ab");
  QTest::keyClick(result, Qt::Key_Return);
  QTest::keyClicks(result, "cd");
  // Typing ab, Return and cd must give two lines, so the box takes Return as a line break.
  EXPECT_EQ(result->toPlainText(), "ab\ncd");

  // The log is a record: it wraps and scrolls, and is not typed into.
  auto* log = control<QPlainTextEdit>(window, "logEdit");
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->isReadOnly());
  EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  // Any policy but always-off passes, so the default as-needed bar is accepted.
  EXPECT_NE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(WindowLayoutTest, SecretKeyIsMaskedUntilShown) {
  auto* secret = control<QLineEdit>(window, "secretKeyEdit");
  auto* show = control<QToolButton>(window, "showSecretButton");
  ASSERT_TRUE(secret && show);
  // Each click toggles between masked and plain; the API key box is never masked.
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  show->click();
  EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
  show->click();
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  EXPECT_EQ(control<QLineEdit>(window, "apiKeyEdit")->echoMode(), QLineEdit::Normal);
}

// Records the addresses that the desktop would open.
class OpenedPages : public QObject {
  Q_OBJECT

 public:
  // Every URL handed to the handler, in order.
  QList<QUrl> pages;

 public slots:
  // Called by name through the handler registration, so it must stay a slot; Q_OBJECT and the moc
  // include at the end of the file make it one.
  void open(const QUrl& url) { pages << url; }
};

TEST_F(WindowLayoutTest, PressingTheSecretKeyLabelOpensTheKeyPageEveryTime) {
  OpenedPages opened;
  // Every https URL the window asks the desktop to open lands here instead of a browser, until
  // unset.
  QDesktopServices::setUrlHandler("https", &opened, "open");
  QTest::mousePress(control(window, "secretKeyLabel"), Qt::LeftButton);
  QTest::mousePress(control(window, "secretKeyLabel"), Qt::LeftButton);
  // Of five presses, only the two left presses on the secret-key label may open a page. The right
  // press and the presses on other labels open none.
  QTest::mousePress(control(window, "secretKeyLabel"), Qt::RightButton);
  QTest::mousePress(control(window, "apiKeyLabel"), Qt::LeftButton);
  QTest::mousePress(control(window, "creditLabel"), Qt::LeftButton);
  // Removed before asserting, so a failed assertion cannot leave the handler pointing at a local
  // object about to be destroyed.
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(opened.pages.size(), 2);
  EXPECT_EQ(opened.pages[0], MainWindow::keyManagementPage());
  EXPECT_EQ(opened.pages[1], MainWindow::keyManagementPage());
  // The host is pinned so a changed page address fails here.
  EXPECT_EQ(opened.pages[0].host(), "console.bce.baidu.com");
}

TEST_F(WindowLayoutTest, OnlyTheWindowTakesDrops) {
  EXPECT_TRUE(window.acceptDrops());
  // Every descendant found by findChildren must refuse drops, so a file dropped anywhere reaches
  // the window.
  for (QWidget* child : window.findChildren<QWidget*>()) {
    EXPECT_FALSE(child->acceptDrops()) << child->objectName().toStdString();
  }
}

}  // namespace
}  // namespace idr::test

#include "window_layout_test.moc"
