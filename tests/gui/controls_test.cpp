/*
 * Drives MainWindow through its Controls interface, both from the window's thread and from worker
 * threads. onWorker runs the work on another thread while the window's thread keeps handling
 * events, so calls that must be carried out on the window's thread can finish. The tests check
 * that edit-box texts round-trip, with CR LF shown as plain line breaks. They also cover reading
 * combo and radio settings, status-label caption and visibility, and picture-list inserts by row.
 * Further tests cover preview scaling, the clipboard, and shutDown releasing a worker still
 * waiting on the window. The last test requires that long insert runs on the window thread still
 * let queued events run.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <future>
#include <thread>

#include "app/picture_preview.h"
#include "app/qt_controls.h"
#include "app/text_conversion.h"
#include "utf8_text.h"
#include "window_test_helpers.h"
#include "workflow/captions.h"

namespace idr::test {
namespace {

using test::gbk;

// Runs `work` on a worker thread while the window's thread keeps handling events, the way a
// batch run or a drop recognition uses the controls.
template <class Work>
auto onWorker(Work work) {
  // std::launch::async forces a separate thread. qWaitFor keeps handling the window thread's
  // events while it polls, for at most 10 seconds.
  auto result = std::async(std::launch::async, std::move(work));
  const bool finished = QTest::qWaitFor(
      [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
  EXPECT_TRUE(finished) << "worker did not finish";
  // get() passes on the work's result, or rethrows what the work threw.
  return result.get();
}

// Encodes a solid-color picture of the given size as JPEG in memory, so the preview tests can give
// it exact proportions.
QByteArray jpegOf(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return data;
}

// window is declared first so it exists when controls is bound to it; swapping the two members
// would bind the reference to an object not yet built.
class ControlsTest : public ::testing::Test {
 protected:
  MainWindow window;
  Controls& controls = window.controls();
};

struct EditCase {
  EditBox box;
  const char* identifier;
  // written uses CR LF, shown plain LF: "\r\n\r\n" is shown as "\n\n".
  const char* written;  // UTF-8, as the workflow writes it (CR LF line breaks)
  const char* shown;    // UTF-8, as the box shows it
};

// The last case writes an empty text, so an empty round trip is covered as well.
const EditCase kEditCases[] = {
    {EditBox::result, "resultEdit", "11010519491231002X-张三\r\n\r\n",
     "11010519491231002X-张三\n\n"},
    {EditBox::log, "logEdit", "第一行 处理成功\r\n第二行", "第一行 处理成功\n第二行"},
    {EditBox::apiKey, "apiKeyEdit", "Rk3tQ8vNw2LmZp7XcJ4dHs9a", "Rk3tQ8vNw2LmZp7XcJ4dHs9a"},
    {EditBox::secretKey, "secretKeyEdit", "secret", "secret"},
    {EditBox::separator, "separatorEdit", "——", "——"},
    {EditBox::idKeyword, "idKeywordEdit", "身份证反面", "身份证反面"},
    {EditBox::portraitKeyword, "portraitKeywordEdit", "", ""},
};

TEST_F(ControlsTest, EditBoxesRoundTripFromTheWindowThreadAndFromAWorker) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.identifier);
    const Text written = gbk(c.written);
    // Starting each box at a known different text means a worker write that had no effect would
    // fail the shown-text check.
    controls.setEditText(c.box, gbk("旧"));
    onWorker([&] { controls.setEditText(c.box, written); });
    EXPECT_EQ(shownText(control(window, c.identifier)), QString::fromUtf8(c.shown));
    EXPECT_EQ(onWorker([&] { return controls.editText(c.box); }), written);
    EXPECT_EQ(controls.editText(c.box), written);
  }
}

TEST_F(ControlsTest, AppendingAddsLogLinesAndFollowsTheNewest) {
  window.show();
  auto* log = control<QPlainTextEdit>(window, "logEdit");
  ASSERT_NE(log, nullptr);
  onWorker([&] {
    for (int i = 0; i < 60; ++i)
      controls.appendEditText(EditBox::log, gbk("甲 处理成功\r\n乙 处理失败：没有人像图\r\n"));
  });
  // 60 appends of two lines make 120 blocks. The trailing CR LF of each append does not leave an
  // extra empty block.
  EXPECT_EQ(log->document()->blockCount(), 120);
  EXPECT_EQ(log->document()->lastBlock().text(), "乙 处理失败：没有人像图");
  EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
  // A maximum above zero makes sure the log can actually scroll, so the value equal to maximum
  // shows it follows the newest line.
  EXPECT_GT(log->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(controls.editText(EditBox::log).startsWith(gbk("甲 处理成功\r\n乙 处理失败")));

  controls.appendEditText(EditBox::separator, "+");
  // Appending adds to the box's existing text, which starts as "-" here.
  EXPECT_EQ(shownText(control(window, "separatorEdit")), "-+");
}

TEST_F(ControlsTest, SettingsAreReadAsTheUserLeftThem) {
  auto* suffix = control<QComboBox>(window, "suffixCombo");
  auto* nameFirst = control<QRadioButton>(window, "nameFirstRadio");
  ASSERT_TRUE(suffix && nameFirst);
  // The suffix combo starts at index 0. The next checks change the widgets directly and read them
  // through Controls from a worker.
  EXPECT_EQ(onWorker([&] { return controls.suffixIndex(); }), 0);
  suffix->setCurrentIndex(2);
  nameFirst->setChecked(true);
  EXPECT_EQ(onWorker([&] { return controls.suffixIndex(); }), 2);
  EXPECT_TRUE(onWorker([&] { return controls.isRadioSelected(Radio::nameFirst); }));
  EXPECT_FALSE(controls.isRadioSelected(Radio::idFirst));
}

TEST_F(ControlsTest, StatusLabelCaptionAndVisibility) {
  window.show();
  auto* status = control<QLabel>(window, "statusLabel");
  ASSERT_NE(status, nullptr);
  onWorker([&] { controls.setLabelCaption(Label::status, gbk("识别中 请等待")); });
  EXPECT_EQ(status->text(), "识别中 请等待");
  EXPECT_TRUE(status->isVisible());
  onWorker([&] { controls.setLabelVisible(Label::status, false); });
  EXPECT_FALSE(status->isVisible());
  controls.setLabelVisible(Label::status, true);
  EXPECT_TRUE(status->isVisible());
}

// A failure reason comes from the service's reply: markup in it is shown as the characters it
// is, not rendered.
TEST_F(ControlsTest, StatusCaptionShowsMarkupAsPlainCharacters) {
  window.show();
  auto* status = control<QLabel>(window, "statusLabel");
  ASSERT_NE(status, nullptr);
  // Tag markup, an escaped entity and an image tag must all come back as the literal characters
  // given.
  for (const char* caption : {"识别失败：<b>x</b>", "识别失败：&lt;x&gt;", "<img src=\"a.png\">"}) {
    SCOPED_TRACE(caption);
    controls.setLabelCaption(Label::status, gbk(caption));
    const QString shown = QString::fromUtf8(caption);
    EXPECT_EQ(status->text(), shown);
    // Laid out as plain text, the label needs the width of every character of the caption.
    EXPECT_GE(status->sizeHint().width(), status->fontMetrics().horizontalAdvance(shown));
  }
}

TEST_F(ControlsTest, PicturesGoInAtTheGivenRowAndReadBackByIndex) {
  auto* view = control<QTreeView>(window, "pictureList");
  ASSERT_NE(view, nullptr);
  onWorker([&] {
    // Trace: after the first insert the list is [甲]. Inserting 乙 at 0 gives [乙, 甲]. Row 7 is past
    // the end, so the path is appended. Row 1 then puts /middle.jpg between 乙 and 甲.
    controls.insertPicture(0, gbk("/图片/甲/身份证正面.jpg"));
    controls.insertPicture(0, gbk("/图片/乙/身份证正面.jpg"));
    controls.insertPicture(7, "/beyond/the/end.jpg");  // appended
    controls.insertPicture(1, "/middle.jpg");
  });
  const QAbstractItemModel* model = view->model();
  ASSERT_EQ(model->rowCount(), 4);
  EXPECT_EQ(model->index(0, 0).data().toString(), "/图片/乙/身份证正面.jpg");
  EXPECT_EQ(model->index(1, 0).data().toString(), "/middle.jpg");
  EXPECT_EQ(model->index(2, 0).data().toString(), "/图片/甲/身份证正面.jpg");
  EXPECT_EQ(model->index(3, 0).data().toString(), "/beyond/the/end.jpg");
  EXPECT_EQ(controls.pictureCount(), 4);
  EXPECT_EQ(onWorker([&] { return controls.pictureAt(0); }), gbk("/图片/乙/身份证正面.jpg"));
  EXPECT_EQ(controls.pictureAt(3), Text("/beyond/the/end.jpg"));
  // Indexes outside 0 to count-1, above or below, give an empty Text.
  EXPECT_EQ(controls.pictureAt(4), Text());
  EXPECT_EQ(controls.pictureAt(-1), Text());
}

// The picture fills the box along one side with its proportions kept.
void expectFitted(const PicturePreview& preview, double aspect) {
  const QSize box = preview.size();
  const QSize shown = preview.pixmap().deviceIndependentSize().toSize();
  EXPECT_LE(shown.width(), box.width());
  EXPECT_LE(shown.height(), box.height());
  EXPECT_TRUE(shown.width() == box.width() || shown.height() == box.height())
      << shown.width() << "x" << shown.height() << " in " << box.width() << "x" << box.height();
  EXPECT_NEAR(static_cast<double>(shown.width()) / shown.height(), aspect, 0.05);
}

TEST_F(ControlsTest, PreviewFitsALargePhotoKeepingItsProportionsAndKeepsTheBytes) {
  window.show();  // the layout gives the box its size
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* preview = control<PicturePreview>(window, "previewPicture");
  ASSERT_NE(preview, nullptr);
  // 2000x500 has proportions 4, far larger than the box, so it must be scaled down to fit.
  const QByteArray wide = jpegOf(2000, 500);
  const Bytes bytes(wide.constData(), static_cast<std::size_t>(wide.size()));
  onWorker([&] { controls.setPreviewPicture(bytes); });
  expectFitted(*preview, 4.0);
  // The preview hands back the bytes it was given, not a re-encoding of the shown picture.
  EXPECT_EQ(onWorker([&] { return controls.previewPicture(); }), bytes);

  const QByteArray tall = jpegOf(1000, 3000);
  controls.setPreviewPicture(Bytes(tall.constData(), static_cast<std::size_t>(tall.size())));
  expectFitted(*preview, 1.0 / 3.0);
  // A lower window gives a lower box, and the picture follows it.
  const int before = preview->pixmap().deviceIndependentSize().toSize().height();
  window.resize(window.width(), window.minimumSizeHint().height());
  // The short wait lets the resize and layout events reach the preview before it is checked again.
  QTest::qWait(50);
  expectFitted(*preview, 1.0 / 3.0);
  EXPECT_LT(preview->pixmap().deviceIndependentSize().toSize().height(), before);

  const QByteArray small = jpegOf(100, 50);
  controls.setPreviewPicture(Bytes(small.constData(), static_cast<std::size_t>(small.size())));
  // A picture smaller than the box keeps its own 100x50 size.
  EXPECT_EQ(preview->pixmap().size(), QSize(100, 50));  // never blown up

  // Empty bytes, and bytes that do not decode as a picture, both leave the preview empty.
  controls.setPreviewPicture(Bytes());
  EXPECT_TRUE(preview->pixmap().isNull());
  EXPECT_TRUE(controls.previewPicture().empty());

  controls.setPreviewPicture(Bytes(std::string("not a picture")));
  EXPECT_TRUE(preview->pixmap().isNull());
}

TEST_F(ControlsTest, ClipboardGetsTheTextAsItIs) {
  const Text result = gbk("11010519491231002X-张三\r\n\r\n");
  onWorker([&] { controls.setClipboardText(result); });
  // Unlike the edit boxes, the clipboard keeps the CR LF line breaks.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "11010519491231002X-张三\r\n\r\n");
}

TEST_F(ControlsTest, AWorkerWaitingForTheWindowIsLetGoWhenTheWindowShutsDown) {
  QtControls& qtControls = static_cast<QtControls&>(controls);
  std::promise<void> calling;
  // While the test body runs, the window's thread handles no events, so this read cannot be served
  // and the worker stays waiting.
  auto blocked = std::async(std::launch::async, [&] {
    calling.set_value();
    return qtControls.editText(EditBox::idKeyword);  // the window's thread handles no events
  });
  // Waits until the worker is about to call, so the 100 ms timeout measures the blocked call and
  // not thread start-up.
  calling.get_future().wait();
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  qtControls.shutDown();
  ASSERT_EQ(blocked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // After shutDown the waiting read is released with an empty Text instead of the box's content.
  EXPECT_EQ(blocked.get(), Text());
  // Nothing reaches the widgets any more, from any thread.
  onWorker([&] { qtControls.setEditText(EditBox::idKeyword, "late"); });
  QCoreApplication::processEvents();
  // The box still shows its starting text: the late write from the worker never reached it.
  EXPECT_EQ(shownText(control(window, "idKeywordEdit")), "身份证正面");
}

TEST_F(ControlsTest, ALongRunOfInsertsOnTheWindowThreadStillHandlesEvents) {
  bool handled = false;
  // A zero-delay timer fires only once events are handled. The loop below therefore ends early
  // only if inserting on the window thread lets queued events run.
  QTimer::singleShot(0, [&] { handled = true; });
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int inserted = 0;
  while (!handled && std::chrono::steady_clock::now() < giveUp) {
    controls.insertPicture(0, "/a/b.jpg");
    ++inserted;
  }
  EXPECT_TRUE(handled) << "no events handled during " << inserted << " inserts";
}

}  // namespace
}  // namespace idr::test
