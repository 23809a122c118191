/*
 * Checks the log widget through its public calls. Each appended line is kept as a string and as
 * one text block. Failures are coloured apart from successes, and breaks inside a line become
 * spaces. A summary is stored like any line, and copy and save return the lines as written. Only
 * the first test shows the widget, so only it has a real scroll bar.
 */
#include "app/log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace idr::test {
namespace {

const QString kDone = QStringLiteral("110101199003070011-张三 处理成功");
const QString kFailed = QStringLiteral("/p/李四/身份证正面.jpg 处理失败：没有人像图");

TEST(LogView, KeepsEveryLineAndScrollsToTheNewest) {
  LogView log;
  log.resize(472, 189);
  log.show();
  // 500 lines in a box 189 pixels high overflow it, so the bar gets a positive maximum; the first
  // block ending in 成功0 shows nothing was dropped from the front.
  for (int i = 0; i < 500; ++i) log.appendLine(kDone + QString::number(i), LogLineKind::succeeded);
  EXPECT_EQ(log.lines().size(), 500);
  EXPECT_EQ(log.textBox()->document()->blockCount(), 500);
  EXPECT_TRUE(log.textBox()->document()->firstBlock().text().endsWith(QStringLiteral("成功0")));
  QScrollBar* bar = log.textBox()->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0) << "the box scrolls";
  EXPECT_EQ(bar->value(), bar->maximum());

  // Someone reading an earlier line is not pulled away by a new one.
  bar->setValue(0);
  log.appendLine(kDone, LogLineKind::succeeded);
  EXPECT_EQ(bar->value(), 0);
}

TEST(LogView, FailuresLookDifferentFromSuccesses) {
  LogView log;
  log.appendLine(kDone, LogLineKind::succeeded);
  log.appendLine(kFailed, LogLineKind::failed);
  const QTextBlock done = log.textBox()->document()->firstBlock();
  const QTextBlock failed = done.next();
  EXPECT_EQ(failed.text(), kFailed);
  // Background lives in the block format and text colour in the character format, so each line
  // kind must set both.
  EXPECT_NE(failed.blockFormat().background(), done.blockFormat().background());
  EXPECT_NE(failed.charFormat().foreground(), done.charFormat().foreground());
}

TEST(LogView, LineBreaksInAReasonStayOnItsLine) {
  LogView log;
  // \r\n and a lone \n each become one space, so x\r\ny\nz gives x y z, and one stored line still
  // matches one shown block.
  log.appendLine(QStringLiteral("a 处理失败：x\r\ny\nz"), LogLineKind::failed);
  EXPECT_EQ(log.lines(), QStringList{QStringLiteral("a 处理失败：x y z")});
  EXPECT_EQ(log.textBox()->document()->blockCount(), 1);
}

TEST(LogView, ASummaryIsALineOfTheLogAsTheOthers) {
  LogView log;
  log.appendLine(kDone, LogLineKind::succeeded);
  log.appendSummary(QStringLiteral("完成：共 1 人，已改名 1，失败 0，未处理 0"), LogLineKind::note);
  EXPECT_EQ(log.lines().last(), QStringLiteral("完成：共 1 人，已改名 1，失败 0，未处理 0"));
  EXPECT_EQ(log.textBox()->document()->blockCount(), 2);
}

TEST(LogView, CopyAndSaveGiveTheLinesAsWritten) {
  LogView log;
  log.appendLine(kDone, LogLineKind::succeeded);
  log.appendLine(kFailed, LogLineKind::failed);

  log.findChild<QPushButton*>(QStringLiteral("copyLogButton"))->click();
  // The clipboard gets the lines joined by \n with nothing after the last.
  EXPECT_EQ(QApplication::clipboard()->text(), kDone + QLatin1Char('\n') + kFailed);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.txt"));
  ASSERT_TRUE(log.saveTo(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file instead ends every line with \r\n, the last included, and is UTF-8, so the Chinese
  // text comes back byte for byte.
  EXPECT_EQ(file.readAll(),
            (kDone + QStringLiteral("\r\n") + kFailed + QStringLiteral("\r\n")).toUtf8());
  // A missing folder gives false; saveTo does not create it.
  EXPECT_FALSE(log.saveTo(dir.filePath(QStringLiteral("no-such-folder/log.txt"))));
}

}  // namespace
}  // namespace idr::test
